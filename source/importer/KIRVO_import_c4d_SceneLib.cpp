#include "KIRVO_import_c4d_SceneLib.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KIRVO_import_c4d_Dll.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "c4d_basematerial.h"
#include "c4d_plugin.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"

namespace {

constexpr Int32 kLibraryVersion = 21;
constexpr const char* kMaterialFolderName = "KirvoTempFolder";
constexpr Int32 kMaterialFileNameText = 42000;

Bool FolderRefused(const Filename& folder, const char* why)
{
	ConsolePrintf("Error: Material file folder cannot be used: %s: %s", folder.GetUtf8().c_str(), why);
	return false;
}

// The folder made for the user alone, or an existing one of the user's own, brought to mode 0700.
// The folder's own name is opened without following a link, so what is checked is what is used.
Bool OwnFolder(const Filename& folder)
{
	const std::string path = folder.GetUtf8();
	if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
		return FolderRefused(folder, std::strerror(errno));
	const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	if (fd < 0)
	{
		const int error = errno;
		struct stat st;
		if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
			return FolderRefused(folder, "it is a link");
		return FolderRefused(folder, error == ENOTDIR ? "it is not a folder" : std::strerror(error));
	}
	struct stat st;
	Bool usable = false;
	if (::fstat(fd, &st) != 0)
		FolderRefused(folder, std::strerror(errno));
	else if (st.st_uid != ::geteuid())
		FolderRefused(folder, "it belongs to another user");
	else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
		FolderRefused(folder, std::strerror(errno));
	else
		usable = true;
	::close(fd);
	return usable;
}

// A regular file at that name; a link there counts as no file.
Bool RegularFile(const Filename& file)
{
	struct stat st;
	return ::lstat(file.GetUtf8().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

constexpr int kFolderPollMs = 20;

// The bridge of this process that holds the material folder. Imports of one process run one after
// the other; a second bridge alive at the same time does not wait for the first.
const SceneLib* folderHolder = nullptr;

// The folder, open and locked against imports in other processes; -1 (with a "Warning: " line) when
// it is not let go in time, and the import goes on without it.
int LockFolder(const Filename& folder)
{
	const int fd = ::open(folder.GetUtf8().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	if (fd < 0)
		return -1;
	for (int waited = 0; waited <= SceneLib::folderWaitMs; waited += kFolderPollMs)
	{
		if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
			return fd;
		if (errno != EWOULDBLOCK)
		{
			ConsolePrintf("Warning: Material file folder cannot be locked: %s: %s", folder.GetUtf8().c_str(),
						  std::strerror(errno));
			::close(fd);
			return -1;
		}
		::usleep(kFolderPollMs * 1000);
	}
	ConsolePrintf("Warning: Material file folder is held by another import: %s", folder.GetUtf8().c_str());
	::close(fd);
	return -1;
}

// The longest name of a file in a folder, in bytes.
constexpr size_t kLongestFileName = 255;

// The scene's name, cut at the start of a character where the material file's name with its tail of
// `tailBytes` bytes would not fit a name in a folder: such a file cannot be made, and the run lost the
// library's materials.
String FittingSceneName(const String& name, size_t tailBytes)
{
	const std::string bytes = name.GetUtf8();
	if (bytes.size() + tailBytes <= kLongestFileName || tailBytes >= kLongestFileName)
		return name;
	size_t keep = kLongestFileName - tailBytes;
	while (keep > 0 && (static_cast<unsigned char>(bytes[keep]) & 0xC0) == 0x80)
		--keep;
	return StringFromUtf8(bytes.substr(0, keep).c_str());
}

// Whether st is of the regular file that the library wrote for the entry.
Bool IsWrittenFile(const struct stat& st, const MaterialSetEntry& entry)
{
	return S_ISREG(st.st_mode) && UInt64(st.st_dev) == entry.fileDevice && UInt64(st.st_ino) == entry.fileNumber;
}

// The target document's length unit: false when it has none.
Bool DocumentUnits(BaseDocument* doc, Float64* scale, Int32* unit)
{
	BaseContainer* settings = doc ? doc->GetSettingsInstance(DOCUMENTSETTINGS_DOCUMENT) : nullptr;
	const GeData* data = settings ? settings->GetDataPointer(DOCUMENT_UNITS) : nullptr;
	const CustomDataType* custom = data ? data->GetCustomDataType(CUSTOMDATATYPE_UNITSCALE) : nullptr;
	if (!custom)
		return false;
	static_cast<const UnitScaleData*>(custom)->GetUnitScale(*scale, *unit);
	return true;
}

} // namespace

int SceneLib::folderWaitMs = 60000;

SceneLib::SceneLib(const Scene& aScene, Parameters* aParameters) : parameters(aParameters), scene(aScene)
{
	MaterialSetEntry entry;
	entry.version = kLibraryVersion;
	entries.Append(entry);
}

SceneLib::~SceneLib()
{
	Free();
}

Filename SceneLib::MaterialFolder()
{
	const Filename documents = GeGetC4DPath(C4D_PATH_MYDOCUMENTS);
	if (documents.IsEmpty())
	{
		ConsolePrintf("Error: Material file folder cannot be used: the user's documents folder is not known");
		return Filename();
	}
	const Filename folder = documents + Filename(kMaterialFolderName);
	return OwnFolder(folder) ? folder : Filename();
}

Bool SceneLib::CreateMaterialFiles()
{
	const Filename folder = MaterialFolder();
	if (folder.IsEmpty())
		return false;

	Float64 unitScale = 1.0;
	Int32 unitCode = 0;
	if (!parameters || !DocumentUnits(parameters->document, &unitScale, &unitCode))
		return false;

	if (folderLock < 0 && !folderHolder)
	{
		folderLock = LockFolder(folder);
		if (folderLock >= 0)
			folderHolder = this;
	}

	Filename base = parameters->sceneFileName.GetFile();
	base.ClearSuffix();
	const String kind = String("_Kirvo_") + GeLoadString(kMaterialFileNameText);

	Bool any = false;
	for (Int32 i = 0; i < entries.Count(); ++i)
	{
		MaterialSetEntry& entry = entries[i];
		entry.versionSuffix = String("_v") + String::IntToString(entry.version);
		const String tail = kind + entry.versionSuffix;
		entry.baseName = FittingSceneName(base.GetString(), (tail + String(".c4d")).GetUtf8().size()) + tail;
		// Appended, not set: a dot in the scene's name does not start a suffix to be replaced.
		entry.file = folder + Filename(entry.baseName + String(".c4d"));

		Bool made = false;
		// The file of an earlier import of a scene of this name is not this run's: it goes first, so
		// that a library that answers success without writing leaves no file to be taken for its own.
		if (::unlink(entry.file.GetUtf8().c_str()) != 0 && errno != ENOENT)
			ConsolePrintf("Error: Material file cannot be replaced: %s: %s", entry.file.GetUtf8().c_str(),
						  std::strerror(errno));
		else
		{
			// Freed, and the library unloaded with it, also when memory runs short in the call.
			const std::unique_ptr<Dll> dll(GeAllocationShouldFail() ? nullptr
																	 : new (std::nothrow) Dll(scene, parameters, entry.version));
			if (dll)
				made = dll->CreateMaterialFile(entry.file, &unitScale, &unitCode);
			else
				outOfMemory = true;
		}
		ConsolePrintf("CreateMaterialFile: %s", made ? "success" : "failed");
		// The file as it is right after the write: the one to be loaded, and no other import's file put
		// at the name later (one that did not get the folder in time, or that this one did not get).
		struct stat st;
		entry.fileDevice = 0;
		entry.fileNumber = 0;
		if (made && ::lstat(entry.file.GetUtf8().c_str(), &st) == 0 && S_ISREG(st.st_mode))
		{
			entry.fileDevice = UInt64(st.st_dev);
			entry.fileNumber = UInt64(st.st_ino);
		}
		entry.made = made ? 1 : 0;
		any = any || made;
	}
	if (!any)
		ReleaseFolder();
	return any;
}

Bool SceneLib::LoadMaterialFiles()
{
	Bool any = false;
	for (Int32 i = 0; i < entries.Count(); ++i)
	{
		MaterialSetEntry& entry = entries[i];
		if (!entry.made || entry.document || !RegularFile(entry.file))
			continue;
		String why;
		entry.byName.clear();
		entry.indexed = false;
		// Held open while it is loaded, the file keeps its number: the same file at the name before and
		// after the load was the one read.
		const int held = ::open(entry.file.GetUtf8().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		struct stat st;
		Bool own = held >= 0 && ::fstat(held, &st) == 0 && IsWrittenFile(st, entry);
		if (own)
			entry.document = LoadDocument(entry.file, SCENEFILTER_MATERIALS, nullptr, &why);
		// Looked at again without following a link.
		if (entry.document && !(::lstat(entry.file.GetUtf8().c_str(), &st) == 0 && IsWrittenFile(st, entry)))
		{
			BaseDocument::Free(entry.document);
			entry.document = nullptr;
			own = false;
		}
		if (held >= 0)
			::close(held);
		if (held < 0)
			why = String("it cannot be opened");
		else if (!own)
			why = String("another import put its file at the name");
		if (!entry.document)
			ConsolePrintString(String("Warning: Material file not loaded: ") + entry.file.GetString() +
							   String(": ") + why);
		any = any || entry.document;
	}
	ReleaseFolder();
	return any;
}

BaseMaterial* SceneLib::SearchEntry(MaterialSetEntry& entry, const String& name)
{
	if (!entry.made || !entry.document)
		return nullptr;
	try
	{
		if (!entry.indexed)
		{
			entry.byName.clear();
			for (BaseMaterial* m = entry.document->GetFirstMaterial(); m; m = m->GetNext())
				entry.byName.emplace(m->GetName().GetU32(), m);
			entry.indexed = true;
		}
		const auto found = entry.byName.find(name.GetU32());
		return found != entry.byName.end() ? found->second : nullptr;
	}
	catch (const std::bad_alloc&)
	{
		// Without the index: a walk of the list.
		entry.byName.clear();
		entry.indexed = false;
		return entry.document->SearchMaterial(name);
	}
}

BaseMaterial* SceneLib::FindMaterial(const String& name)
{
	for (Int32 i = 0; i < entries.Count(); ++i)
	{
		if (BaseMaterial* found = SearchEntry(entries[i], name))
			return found->GetClone();
	}
	ConsolePrintString(String("Warning: Material Idx ") + name + String(" not found in scenelib materials"));
	return nullptr;
}

Bool SceneLib::HasMaterial(const String& name)
{
	for (Int32 i = 0; i < entries.Count(); ++i)
	{
		if (SearchEntry(entries[i], name))
			return true;
	}
	return false;
}

void SceneLib::ReleaseFolder()
{
	if (folderLock >= 0)
		::close(folderLock);  // lets go of the lock
	folderLock = -1;
	if (folderHolder == this)
		folderHolder = nullptr;
}

void SceneLib::Free()
{
	ReleaseFolder();
	for (Int32 i = 0; i < entries.Count(); ++i)
	{
		if (entries[i].document)
			BaseDocument::Free(entries[i].document);
	}
	entries.Clear();
}
