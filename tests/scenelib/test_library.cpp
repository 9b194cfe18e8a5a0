// The material library's exports and the three identity answers the plug-in checks.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

#ifdef KIRVO_SCENELIB_PATH
TEST(MaterialLibrary, ExportsAnswer) {
  void* lib = ::dlopen(KIRVO_SCENELIB_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  using Version = int32_t (*)();
  using Create = int32_t (*)(const char*, const char*, const void*, int32_t, double, double, int32_t);
  auto dllVersion = reinterpret_cast<Version>(::dlsym(lib, "GetDllVersion"));
  auto compilerVersion = reinterpret_cast<Version>(::dlsym(lib, "GetCompilerVersion"));
  auto platform = reinterpret_cast<Version>(::dlsym(lib, "GetPlatform"));
  auto create = reinterpret_cast<Create>(::dlsym(lib, "CreateSceneMaterialFile"));
  ASSERT_NE(dllVersion, nullptr);
  ASSERT_NE(compilerVersion, nullptr);
  ASSERT_NE(platform, nullptr);
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(dllVersion(), 260);
  EXPECT_EQ(compilerVersion(), 1916);
  EXPECT_EQ(platform(), 64);
  EXPECT_EQ(create("/tmp/none.c4d", "/tmp", nullptr, 0, 1.0, 1.0, 3), 0);  // no records: refused
  // Nothing of the scene document core is visible.
  EXPECT_EQ(::dlsym(lib, "_ZN8scenelib14AllocateMemoryEm"), nullptr);
  ::dlclose(lib);
}
#endif
