// Parameter records built in code and their collection into a light's or material's trees, for
// the tests of either build: the includer first names its build's namespace as kirvo_build
// (kirvo::plugin or kirvo::library).
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KIRVO_import_XmlCollector.h"

namespace collectiontest {

using namespace kirvo_build;

// A record the way the reader fills it: name split at "_" and upper-cased.
struct Record
{
	ParamRecord record{};
	std::vector<ParamComponent> components;

	explicit Record(const std::string& name)
	{
		std::strncpy(record.fullName, name.c_str(), 63);
		std::vector<std::string> parts;
		size_t start = 0;
		for (size_t i = 0; i <= name.size(); ++i)
		{
			if (i == name.size() || name[i] == '_')
			{
				parts.push_back(name.substr(start, i - start));
				start = i + 1;
			}
		}
		for (std::string& part : parts)
			for (char& c : part)
				c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
		std::strncpy(record.prefix, parts[0].c_str(), 63);
		if (parts.size() > 1)
			std::strncpy(record.group, parts[1].c_str(), 63);
		if (parts.size() > 2)
			std::strncpy(record.paramName, parts[2].c_str(), 63);
		const std::string key = parts[0] + "_" + (parts.size() > 1 ? parts[1] : "") + "_" + (parts.size() > 2 ? parts[2] : "");
		std::strncpy(record.key, key.c_str(), 63);
		record.nodeNumber = parts.size() > 3 ? std::atoi(parts[3].c_str()) : 0;
		record.defined = 1;
	}
	Record& Number(double value)
	{
		record.valueKind = 1;
		record.numberValue = value;
		return *this;
	}
	Record& Textual(const std::string& text)
	{
		record.valueKind = 2;
		std::strncpy(record.textValue, text.c_str(), 255);
		return *this;
	}
	Record& Numbers(int countA, int countB, const std::vector<double>& values)
	{
		record.valueKind = 3;
		record.countA = countA;
		record.countB = countB;
		components.assign(values.size(), ParamComponent{});
		for (size_t i = 0; i < values.size(); ++i)
			components[i].number = values[i];
		record.components = components.empty() ? nullptr : components.data();
		return *this;
	}
	// Copies keep their own components.
	Record(const Record& other) : record(other.record), components(other.components)
	{
		record.components = components.empty() ? nullptr : components.data();
	}
};

// One collection in the calling order of the light code.
struct Collection
{
	explicit Collection(XmlMap& map) : helper(&map, map.lengthScale, FileName(StringFromUtf8("/tex"))) {}

	void Run(const std::vector<Record>& input, const char* version = "ALL")
	{
		records = input;
		for (const Record& r : records)
		{
			if (r.record.nodeNumber != 0)
				collector.AddNumberedParam(r.record);
			else
				collector.AddGroupParam(r.record);
		}
		collector.SetVersion(StringFromUtf8(version));
		for (const auto& group : groups)
			collector.AddToDefaultTree(tree, group.key);
		for (auto& channel : tree)
			collector.AddParamsToChannel(tree, channel.value);
	}

	const XmlParam* Param(const char* channel, const char* name)
	{
		KirChannel* c = tree.Find(StringFromUtf8(channel));
		return c ? c->params.Find(StringFromUtf8(name)) : nullptr;
	}

	XmlHelper helper;
	RecordTree groups;
	RecordTree nodes;
	ChannelTree tree;
	ShaderTree shaders;
	XmlCollector collector{&helper, &groups, &nodes, &shaders};
	std::vector<Record> records;
};

} // namespace collectiontest
