// The material library's four exports, declared with the records in the header the plug-in shares.
//
// One call of CreateSceneMaterialFile, in this order: a new document; its units; the map object
// with the tables of every material scheme version; the checks of the caller's input; one material
// processor per record with parameters, its materials appended to the document in record order;
// the document written to a temporary file beside the target and renamed into place only when the
// whole write succeeded. The same records give the same nodes in the same order every time.
// Nothing survives the call, and nothing is thrown out of it.
#include <cmath>
#include <cstring>
#include <new>

#include "KIRVO_import_c4d_Records.h"
#include "KIRVO_scenelib_Processor.h"
#include "c4d_basedocument.h"
#include "c4d_basefile.h"
#include "c4d_customdata.h"

XMLMAP_BEGIN

namespace {

// The state of one call.
struct MaterialFileRequest
{
	MaterialFileRequest(const MaterialRecord* caller, Int32 count, Float64 scale, const Text& target, const Text& folder)
		: records(caller), targetFile(target), textureFolder(folder), lengthScale(scale), recordCount(count)
	{
	}
	~MaterialFileRequest()
	{
		delete converter;
		delete map;
		scenelib::BaseDocument::Destroy(document);
	}
	MaterialFileRequest(const MaterialFileRequest&) = delete;
	MaterialFileRequest& operator=(const MaterialFileRequest&) = delete;

	scenelib::BaseDocument* document = nullptr;
	XmlMap* map = nullptr;
	// The conversion context every processor shares: the map, the length scale, the texture folder.
	XmlHelper* converter = nullptr;
	const MaterialRecord* records;
	FileName targetFile;
	FileName textureFolder;
	Float64 lengthScale;
	Int32 recordCount;
};

// The document's units: parameter 2117 holds a unit scale value of the scale and the unit code.
void SetDocumentUnits(scenelib::BaseDocument* document, Float64 unitScale, Int32 unitCode)
{
	scenelib::UnitScaleData* units = scenelib::UnitScaleData::Allocate();
	if (!units)
		return;
	scenelib::UnitScaleData::Set(units, unitScale, unitCode);
	document->SetParameterById(scenelib::kUnitScaleParameter, Value(scenelib::kCustomUnitScale, units));
	scenelib::UnitScaleData::Free(units);
}

Bool AcceptedLengthScale(Float64 scale)
{
	return std::isfinite(scale) && std::fabs(scale) >= kirvo_scenelib::kMinLengthScale;
}

// Appends a processor's material to the document; a material the document does not take is freed.
void AddToDocument(scenelib::BaseDocument* document, scenelib::BaseMaterial* material)
{
	if (material && !document->AddMaterial(material, nullptr))
		scenelib::BaseMaterial::Destroy(&material);
}

// Memory that ran short anywhere in the call dropped something (a table row, a parameter, a
// material, a written value): such a file is not left behind. failedBefore is the count of failed
// allocations when the call began.
Bool BuildMaterialFile(MaterialFileRequest& request, Float64 unitScale, Int32 unitCode, Int64 failedBefore)
{
	request.document = scenelib::BaseDocument::Allocate();
	if (!request.document)
		return false;
	SetDocumentUnits(request.document, unitScale, unitCode);
	request.map = new (std::nothrow) XmlMap(request.lengthScale);
	if (!request.map || !request.records || !AcceptedLengthScale(request.lengthScale))
		return false;
	request.converter = new (std::nothrow) XmlHelper(request.map, request.lengthScale, request.textureFolder);
	if (!request.converter)
		return false;
	for (Int32 i = 0; i < request.recordCount; ++i)
	{
		// Skipped records keep their index: materials are named by it.
		if (request.records[i].validCount <= 0)
			continue;
		MaterialProcessor processor(request.converter, request.records, i);
		if (!processor.VersionSelected())
			continue;
		processor.CreateMaterials();
		AddToDocument(request.document, processor.TakeMainMaterial());
		if (processor.GetGrassState() != 0)
			AddToDocument(request.document, processor.TakeGrassMaterial());
	}
	if (scenelib::FailedAllocationCount() != failedBefore)
		return false;
	if (!scenelib::WriteDocumentFile(request.document, request.targetFile))
		return false;
	if (scenelib::FailedAllocationCount() == failedBefore)
		return true;
	scenelib::RemoveFile(request.targetFile);
	return false;
}

// Text of a zero-terminated UTF-8 argument; empty for none.
Text PathText(const char* utf8)
{
	return Text(utf8 ? utf8 : "", scenelib::kEncodingUtf8);
}

// True when the argument names the path it was given: decoding turns a byte that is not UTF-8 into
// an underscore, and such a path would name another file (one that may exist and be overwritten) or
// a texture folder that is not the caller's.
Bool NamesItsOwnBytes(const char* utf8)
{
	if (!utf8)
		return true;
	char* back = PathText(utf8).NewEncodedText(scenelib::kEncodingUtf8);
	const Bool same = back ? std::strcmp(back, utf8) == 0 : *utf8 == '\0';
	scenelib::FreeMemory(back);
	return same;
}

} // namespace

XMLMAP_END

KIRVO_SCENELIB_EXPORT int32_t GetDllVersion()
{
	return kirvo_scenelib::kDllVersion;
}

KIRVO_SCENELIB_EXPORT int32_t GetCompilerVersion()
{
	return kirvo_scenelib::kCompilerVersion;
}

KIRVO_SCENELIB_EXPORT int32_t GetPlatform()
{
	return kirvo_scenelib::kPlatform;
}

KIRVO_SCENELIB_EXPORT int32_t CreateSceneMaterialFile(const char* targetPath, const char* textureFolder,
													  const MaterialRecord* records, int32_t recordCount,
													  double lengthScale, double unitScale, int32_t unitCode)
{
	using namespace kirvo::library;
	if (!targetPath || !*targetPath)
		return 0;
	try
	{
		// Paths that are not UTF-8 are refused: the file would land at another name.
		if (!NamesItsOwnBytes(targetPath) || !NamesItsOwnBytes(textureFolder))
			return 0;
		const Int64 failedBefore = scenelib::FailedAllocationCount();
		MaterialFileRequest request(records, recordCount, lengthScale, PathText(targetPath), PathText(textureFolder));
		return BuildMaterialFile(request, unitScale, unitCode, failedBefore) ? 1 : 0;
	}
	catch (...)
	{
		return 0;
	}
}
