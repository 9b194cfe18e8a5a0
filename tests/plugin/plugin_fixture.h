// Shared set-up of the plug-in tests: a fresh host with the built plug-in folder and its strings.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "c4d.h"
#include "kirvo_host.h"

class PluginTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		kirvo::host::Reset();
		kirvo::host::SetPluginPath(KIRVO_TEST_PLUGIN_DIR);
		ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
	}

	void TearDown() override
	{
		if (!emptyFolder.empty())
		{
			std::error_code ignored;
			std::filesystem::remove_all(emptyFolder, ignored);
		}
		kirvo::host::Reset();
	}

	// Points the plug-in at an empty folder (no res pictures, no manual); the strings stay loaded.
	void UseEmptyPluginFolder()
	{
		const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
		emptyFolder = (std::filesystem::temp_directory_path() /
					   ("kirvo_plugin_" + std::string(info->test_suite_name()) + "_" + info->name()))
						  .string();
		for (char& c : emptyFolder)
		{
			if (c == '<' || c == '>' || c == ' ' || c == ',')
				c = '_';
		}
		std::filesystem::create_directories(emptyFolder + "/res");
		kirvo::host::SetPluginPath(emptyFolder);
	}

	static std::vector<std::string> Console() { return kirvo::host::GetConsole(); }

	std::string emptyFolder;
};
