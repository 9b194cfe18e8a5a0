// The material library's export while any allocation of the process throws std::bad_alloc (this
// file replaces the global operator new): the call answers 0, lets nothing out, leaves no file and
// keeps none of what it allocated.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "KIRVO_import_c4d_Records.h"
#include "MaterialRecords.h"
#include "c4d_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "ThrowingNew.h"

namespace {

// Materials whose shaders are of every kind the builder holds while it fills them: simple shaders,
// a layer shader with a folder, a spline, a variation shader with its texture slots, a grass
// material with a bitmap. Any allocation of a call throws, once or from then on, at every fifth:
// the shaders, splines and layer lists being built are freed with the rest of the call.
TEST(MaterialFileOutOfMemory, ThrowingAllocationsLeaveNothingBehind) {
  materialtest::RecordSet set;
  set.Add("layers").Version(1, 6).Text("C4D_CHCOL_TEXTURE", "1").Text("C4D_SHLAYER_SHADERS_1", "2,3,4")
      .Number("C4D_SHNOISE_SEED_2", 7).Text("C4D_SHFOLDER_SHADERS_3", "5").Number("C4D_SHCOLOR_BRIGHTNESS_5", 0.5)
      .Number("C4D_EFHSL_HUE_4", 0.25);
  set.Add("curves").Version(1, 7).Text("C4D_CHCOL_TEXTURE", "1").Text("C4D_SHFILTER_GRADCURVES_1", "2")
      .Text("C4D_GRADCURVES_RGB_2", "3").Text("C4D_SPLINESTRUCTF_KNOTS_3", "4,5").Number("C4D_SPLINEKNOTF_POSX_5", 1)
      .Number("C4D_SPLINEKNOTF_POSY_5", 1).Number("C4D_SPLINEKNOTF_POSX_4", 0);
  set.Add("variation").Version(1, 8).Text("C4D_CHCOL_TEXTURE", "1").Text("C4D_SHVARIATION_CV_1", "2")
      .Text("C4D_COLVAR_VSH_2", "3").Text("C4D_VSH_VAS_3", "4,5").Text("C4D_VAS_TXT_4", "6").Text("C4D_VAS_TXT_5", "7")
      .Number("C4D_SHNOISE_SEED_6", 1).Number("C4D_SHCOLOR_BRIGHTNESS_7", 0.5);
  set.Add("grass").Version(1, 8).Number("C4D_CHGRA_STATE", 1).Number("C4D_CHGRA_DENSITY", 0.3)
      .Text("C4D_CHTRA_TRAREFPRE", "Glass").Text("C4D_CHCOL_TEXTURE", "20").Text("C4D_SHBITMAP_FILENAME_20", "brick.jpg");
  char name[] = "/tmp/kirvo-material-oom-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const std::string folder = name, target = folder + "/set.c4d", textures = folder + "/tex";
  auto write = [&] {
    return CreateSceneMaterialFile(target.c_str(), textures.c_str(), set.Records(), set.Count(), 1.0, 1.0, 3);
  };
  ASSERT_EQ(write(), 1);
  const scenelib::Int64 live = scenelib::test_hooks::LiveBlockCount();
  g_count = 0;
  g_failAt = -1;
  g_armed = true;
  ASSERT_EQ(write(), 1);
  g_armed = false;
  const long total = g_count;
  ASSERT_GT(total, 100);
  ASSERT_EQ(std::remove(target.c_str()), 0);
  for (const bool forGood : {false, true}) {
    for (long at = 0; at < total; at += 5) {
      SCOPED_TRACE("allocation " + std::to_string(at) + (forGood ? " on" : ""));
#if defined(__SANITIZE_ADDRESS__)
      __lsan_disable();
#endif
      g_count = 0;
      g_failAt = at;
      g_failAll = forGood;
      g_armed = true;
      int32_t answer = -1;
      EXPECT_NO_THROW(answer = write());
      g_armed = false;
      g_failAll = false;
#if defined(__SANITIZE_ADDRESS__)
      __lsan_enable();
#endif
      EXPECT_EQ(answer, 0);
      EXPECT_NE(::access(target.c_str(), F_OK), 0);
      std::remove(target.c_str());
      ASSERT_EQ(scenelib::test_hooks::LiveBlockCount(), live);
    }
  }
  ::rmdir(folder.c_str());
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
