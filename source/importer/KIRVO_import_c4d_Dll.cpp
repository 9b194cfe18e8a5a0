#include "KIRVO_import_c4d_Dll.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_Records.h"
#include "KIRVO_import_c4d_Scene.h"
#include "mirc4d_Console.h"

namespace {

// The dynamic loader's own text of its last failure ("" when it has none).
const char* LoaderError()
{
	const char* text = ::dlerror();
	return text ? text : "";
}

// The named export, or nullptr with the loader's text of why in `why`.
void* Resolve(void* handle, const char* name, std::string* why)
{
	::dlerror();
	void* symbol = ::dlsym(handle, name);
	const char* text = ::dlerror();
	if (symbol && !text)
		return symbol;
	*why = text ? text : (std::string(name) + ": no such export");
	return nullptr;
}

// Why a library file is cut short ("" when it is whole or no 64-bit library at all, which the dynamic
// loader reports itself): the loader maps every loadable segment from the file and faults on the
// part that an interrupted copy left out, instead of answering an error.
std::string CutShort(const std::string& path)
{
	const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return std::string();
	std::string why;
	struct stat st;
	Elf64_Ehdr header;
	if (::fstat(fd, &st) == 0 && ::pread(fd, &header, sizeof header, 0) == ssize_t(sizeof header) &&
		std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
		header.e_phentsize == sizeof(Elf64_Phdr))
	{
		const Elf64_Off size = Elf64_Off(st.st_size);
		for (Elf64_Half i = 0; i < header.e_phnum && header.e_phoff <= size && why.empty(); ++i)
		{
			Elf64_Phdr segment;
			const Elf64_Off at = header.e_phoff + Elf64_Off(i) * sizeof segment;
			if (at > size - sizeof segment || ::pread(fd, &segment, sizeof segment, off_t(at)) != ssize_t(sizeof segment))
				break;  // the loader refuses a short header itself
			if (segment.p_type == PT_LOAD && (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
				why = path + ": the file ends before its segment at offset " + std::to_string(segment.p_offset);
		}
	}
	::close(fd);
	return why;
}

} // namespace

Dll::Dll(const Scene& aScene, Parameters* aParameters, Int32 aVersion)
	: scene(aScene), parameters(aParameters), version(aVersion)
{
	const Filename folder = GeGetPluginPath();
	if (folder.IsPopulated())
		libraryPath = folder + Filename(kirvo_scenelib::kFolder) + Filename(LibraryFileName(version));
	ConsolePrintf("Dll path: %s", libraryPath.GetUtf8().c_str());
}

Dll::~Dll()
{
	if (libraryHandle)
		::dlclose(libraryHandle);
	libraryHandle = nullptr;
}

String Dll::LibraryFileName(Int32 libraryVersion)
{
	return String("KIRVO_scenelib_v") + String::IntToString(libraryVersion) + String(".so");
}

Bool Dll::CreateMaterialFile(const Filename& target, const Float64* unitScale, const Int32* unitCode)
{
	if (libraryPath.IsEmpty())
	{
		ConsolePrintf("Error: Dll Location is empty");
		return false;
	}
	if (!GeFExist(libraryPath))
	{
		ConsolePrintf("Error: Dll file not exist");
		return false;
	}
	if (!libraryHandle)
	{
		// Bound at once and kept to itself: nothing of the library stands in for the plug-in's own
		// symbols, and a library that cannot bind fails here instead of in the middle of the call.
		const std::string cutShort = CutShort(libraryPath.GetUtf8());
		if (!cutShort.empty())
		{
			ConsolePrintf("Kirvo failed to load Dylib: [%s]", cutShort.c_str());
			return false;
		}
		::dlerror();
		libraryHandle = ::dlopen(libraryPath.GetUtf8().c_str(), RTLD_NOW | RTLD_LOCAL);
		if (!libraryHandle)
		{
			ConsolePrintf("Kirvo failed to load Dylib: [%s]", LoaderError());
			return false;
		}
		ConsolePrintf("Dylib loaded: %s", libraryPath.GetUtf8().c_str());
	}

	struct Identity
	{
		const char* name;
		int32_t expected;
		const char* missing;
		const char* different;
	};
	static const Identity identities[] = {
		{kirvo_scenelib::kGetDllVersion, kirvo_scenelib::kDllVersion, "Kirvo failed to get dll version: [%s]",
		 "Different DLL version"},
		{kirvo_scenelib::kGetCompilerVersion, kirvo_scenelib::kCompilerVersion,
		 "Kirvo failed to get compiler version: [%s]", "Different Compiler version"},
		{kirvo_scenelib::kGetPlatform, kirvo_scenelib::kPlatform, "Kirvo failed to get platform: [%s]",
		 "Different Platform version"},
	};
	std::string why;
	for (const Identity& identity : identities)
	{
		const auto answer = reinterpret_cast<kirvo_scenelib::IdentityProc>(Resolve(libraryHandle, identity.name, &why));
		if (!answer)
		{
			ConsolePrintf(identity.missing, why.c_str());
			return false;
		}
		if (answer() != identity.expected)
		{
			ConsolePrintf("%s", identity.different);
			return false;
		}
	}

	const auto create = reinterpret_cast<kirvo_scenelib::CreateSceneMaterialFileProc>(
		Resolve(libraryHandle, kirvo_scenelib::kCreateSceneMaterialFile, &why));
	if (!create)
	{
		ConsolePrintf("Kirvo failed to get Create Materials: [%s]", why.c_str());
		return false;
	}

	const std::string targetPath = target.GetUtf8();
	const std::string textureFolder = parameters ? parameters->textureFolder.GetUtf8() : std::string();
	const MaterialRecord* records = scene.materialRecords;
	const Int32 recordCount = records ? scene.recordsRead[SECTION_MATERIAL_BLOCK] : 0;
	const Float64 lengthScale = parameters ? parameters->lengthScale : 1.0;
	const Int32 result = create(targetPath.c_str(), textureFolder.c_str(), records, recordCount, lengthScale,
								unitScale ? *unitScale : 1.0, unitCode ? *unitCode : 3);
	if (result == 0)
	{
		ConsolePrintf("Kirvo failed to Create Scenelib Materials");
		return false;
	}
	return true;
}
