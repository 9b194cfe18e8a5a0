// The material library's exports and the three identity answers the plug-in checks, resolved by the
// names and pointer types of the header both deliverables share.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "KIRVO_import_c4d_Records.h"

#ifdef KIRVO_SCENELIB_PATH
TEST(MaterialLibrary, ExportsAnswer) {
  void* lib = ::dlopen(KIRVO_SCENELIB_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  using namespace kirvo_scenelib;
  auto dllVersion = reinterpret_cast<IdentityProc>(::dlsym(lib, kGetDllVersion));
  auto compilerVersion = reinterpret_cast<IdentityProc>(::dlsym(lib, kGetCompilerVersion));
  auto platform = reinterpret_cast<IdentityProc>(::dlsym(lib, kGetPlatform));
  auto create = reinterpret_cast<CreateSceneMaterialFileProc>(::dlsym(lib, kCreateSceneMaterialFile));
  ASSERT_NE(dllVersion, nullptr);
  ASSERT_NE(compilerVersion, nullptr);
  ASSERT_NE(platform, nullptr);
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(dllVersion(), kDllVersion);
  EXPECT_EQ(compilerVersion(), kCompilerVersion);
  EXPECT_EQ(platform(), kPlatform);
  EXPECT_EQ(kDllVersion, 260);
  EXPECT_EQ(kCompilerVersion, 1916);
  EXPECT_EQ(kPlatform, 64);
  EXPECT_EQ(create("/tmp/none.c4d", "/tmp", nullptr, 0, 1.0, 1.0, 3), 0);  // no records: refused
  // Nothing of the scene document core is visible.
  EXPECT_EQ(::dlsym(lib, "_ZN8scenelib14AllocateMemoryEm"), nullptr);
  ::dlclose(lib);
}
#endif
