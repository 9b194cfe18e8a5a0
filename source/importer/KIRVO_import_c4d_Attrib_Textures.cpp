// The texture half of the builder context: the texture folder and the embedded texture files
// written into it, each once, never over a file that is there.
#include "KIRVO_import_c4d_Attrib.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "c4d_basefile.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_Util.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"
#include "mirc4d_Util.h"

namespace {

// What writing a texture file came to.
constexpr Int32 kTextureFailed = 0;
constexpr Int32 kTextureWritten = 1;
constexpr Int32 kTextureTaken = 2;  // another writer took the name meanwhile
// Names taken by other writers one after the other before a texture gives up.
constexpr Int32 kPlacingTries = 100;
constexpr size_t kLongestFileName = 255;  // bytes of one name in a folder

// stem cut at the start of a character so that stem + tail fits a name in a folder; empty when
// nothing of stem is left.
std::string CutToFit(const std::string& stem, const std::string& tail)
{
	if (tail.size() >= kLongestFileName)
		return std::string();
	size_t keep = std::min(stem.size(), kLongestFileName - tail.size());
	while (keep > 0 && keep < stem.size() && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80)
		--keep;
	return keep == 0 ? std::string() : stem.substr(0, keep) + tail;
}

// A name longer than a folder entry can hold, cut so that it fits with its suffix; empty when
// nothing of it is left.
std::string FittingFileName(const std::string& name)
{
	if (name.size() <= kLongestFileName)
		return name;
	size_t dot = name.rfind('.');
	if (dot == std::string::npos || dot == 0 || name.size() - dot >= kLongestFileName)
		dot = name.size();
	return CutToFit(name.substr(0, dot), name.substr(dot));
}

// What is at a texture file's place: 0 nothing, 1 a file that is kept, -1 something else (with a
// warning). A link is never written through.
Int32 ExistingTextureFile(const Filename& target)
{
	std::error_code error;
	const std::filesystem::file_status status = std::filesystem::symlink_status(target.GetUtf8(), error);
	if (error || !std::filesystem::exists(status))
		return 0;
	if (std::filesystem::is_regular_file(status) || GeFExist(target))
		return 1;
	ConsolePrintString(String("Warning: Texture file not written, something else is in its place: ") + target.GetString());
	return -1;
}

// Reads the regular file at path, opened without following a link, when it holds `length` bytes:
// each piece read goes to `piece` (bytes, count, offset), which answers whether to go on. False when
// the file cannot be read, has another size, or a piece was refused.
template <typename Piece>
Bool ReadFileOfLength(const std::string& path, size_t length, Piece piece)
{
	const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return false;
	struct stat st;
	Bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) == length;
	unsigned char buffer[65536];
	for (size_t at = 0; ok && at < length;)
	{
		const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, length - at));
		ok = n > 0 && piece(buffer, size_t(n), at);
		at += n > 0 ? size_t(n) : 0;
	}
	::close(fd);
	return ok;
}

// The regular file at path holds exactly these bytes.
Bool FileHolds(const std::string& path, const UChar* bytes, size_t length)
{
	return ReadFileOfLength(path, length, [bytes](const unsigned char* read, size_t n, size_t at) {
		return std::memcmp(read, bytes + at, n) == 0;
	});
}

// FNV-1a of bytes, going on from `hash`.
UInt64 ContentHash(const UChar* bytes, size_t length, UInt64 hash = 14695981039346656037ULL)
{
	for (size_t i = 0; i < length; ++i)
		hash = (hash ^ bytes[i]) * 1099511628211ULL;
	return hash;
}

// The content hash of the regular file at path when it holds `length` bytes; false when it cannot
// be read or has another size.
Bool FileContentHash(const std::string& path, size_t length, UInt64& hash)
{
	hash = ContentHash(nullptr, 0);
	return ReadFileOfLength(path, length, [&hash](const unsigned char* read, size_t n, size_t) {
		hash = ContentHash(read, n, hash);
		return true;
	});
}

// Follows a folder's path link by link as the kernel would and answers the first link that belongs
// neither to the user running the import nor to root ("" when there is none). Such a link in a
// shared folder could point the import at another user's files.
std::string ForeignLink(std::string path)
{
	if (path.empty() || path[0] != '/')
	{
		std::error_code error;
		path = std::filesystem::current_path(error).string() + "/" + path;
	}
	std::vector<std::string> todo;  // components still to walk, the next one last
	auto push = [&todo](const std::string& p) {
		std::vector<std::string> parts;
		size_t start = 0;
		while (start <= p.size())
		{
			const size_t slash = p.find('/', start);
			const size_t end = slash == std::string::npos ? p.size() : slash;
			if (end > start)
				parts.push_back(p.substr(start, end - start));
			start = end + 1;
		}
		todo.insert(todo.end(), parts.rbegin(), parts.rend());
	};
	push(path);
	std::string at;  // resolved so far, "" is the root
	Int32 links = 0;
	while (!todo.empty())
	{
		const std::string part = todo.back();
		todo.pop_back();
		if (part == ".")
			continue;
		if (part == "..")
		{
			at = at.substr(0, at.rfind('/') == std::string::npos ? 0 : at.rfind('/'));
			continue;
		}
		const std::string next = at + "/" + part;
		struct stat st;
		if (::lstat(next.c_str(), &st) != 0)
			return std::string();  // the rest is made as folders, no link there
		if (!S_ISLNK(st.st_mode))
		{
			at = next;
			continue;
		}
		if (st.st_uid != ::geteuid() && st.st_uid != 0)
			return next;
		if (++links > 40)
			return std::string();  // a loop: the folder cannot be used anyway
		std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : 4096) + 1);
		const ssize_t n = ::readlink(next.c_str(), target.data(), target.size() - 1);
		if (n <= 0)
			return std::string();
		const std::string to(target.data(), size_t(n));
		if (to[0] == '/')
			at.clear();
		push(to);
	}
	return std::string();
}

} // namespace

Bool Attrib::IsTextureFolderUsable()
{
	if (textureFolderChecked)
		return textureFolderUsable;
	if (UsableTextureFolder(parameters->textureFolder))
	{
		textureFolderChecked = true;
		textureFolderUsable = true;
		return true;
	}
	parameters->textureFolder = Filename(textureBase) + Filename(kTextureFolderName);
	ConsolePrintString(String("Texture Location Changed:") + parameters->textureFolder.GetString());
	if (UsableTextureFolder(parameters->textureFolder))
	{
		textureFolderChecked = true;
		textureFolderUsable = true;
		return true;
	}
	return false;
}

// The folder exists or is made, and no link on its way belongs to another user. Sets textureFailure.
Bool Attrib::UsableTextureFolder(const Filename& folder)
{
	const std::string path = folder.GetUtf8();
	const std::string link = ForeignLink(path);
	if (!link.empty())
	{
		ConsolePrintString(String("Warning: Texture folder not used, the link ") + StringFromUtf8(link.c_str()) +
						   String(" belongs to another user"));
		textureFailure = String("the link ") + StringFromUtf8(link.c_str()) + String(" belongs to another user");
		return false;
	}
	if (GeFExist(folder, true) || GeFCreateDir(folder))
		return true;
	std::error_code error;
	textureFailure = std::filesystem::exists(path, error) ? String("not a folder")
														 : String("the folder cannot be made");
	return false;
}

Int32 Attrib::FindTexture(const String& textureName)
{
	const Int32 count = loader->textures ? loader->recordsRead[SECTION_TEXTURE] : 0;
	const String wanted = textureName.ToUpper();
	Int32 found = -1;
	try
	{
		if (texturesByPath_.empty() && texturesByBaseName_.empty())
		{
			for (Int32 i = 0; i < count; ++i)
			{
				texturesByPath_.emplace(loader->textures[i].path.ToUpper().GetU32(), i);
				texturesByBaseName_.emplace(loader->textures[i].baseName.ToUpper().GetU32(), i);
			}
		}
		const auto byPath = texturesByPath_.find(wanted.GetU32());
		const auto byBaseName = texturesByBaseName_.find(wanted.GetU32());
		found = byPath != texturesByPath_.end() ? byPath->second : byBaseName != texturesByBaseName_.end() ? byBaseName->second : -1;
	}
	catch (const std::bad_alloc&)
	{
		// Without the maps: each texture in turn.
		texturesByPath_.clear();
		texturesByBaseName_.clear();
		for (Int32 i = 0; i < count && found < 0; ++i)
		{
			if (loader->textures[i].path.ToUpper() == wanted)
				found = i;
		}
		for (Int32 i = 0; i < count && found < 0; ++i)
		{
			if (loader->textures[i].baseName.ToUpper() == wanted)
				found = i;
		}
	}
	return found;
}

Bool Attrib::RefuseTextureName(const SceneTexture& texture)
{
	ConsolePrintString(String("Warning: Texture name refused: ") + texture.path);
	textureFailure = String("the name is refused");
	return false;
}

Bool Attrib::ExtractTexture(const String& textureName, Filename& fileName)
{
	textureFailure = String();
	textureNotInScene = false;
	const Int32 found = FindTexture(textureName);
	if (found < 0)
	{
		textureFailure = String("no embedded texture has that name");
		textureNotInScene = true;
		return false;
	}

	// Written in this run already: the same file again.
	if (size_t(found) < textureFiles_.size() && !textureFiles_[size_t(found)].empty())
	{
		fileName = Filename(StringFromUtf8(textureFiles_[size_t(found)].c_str()));
		return true;
	}
	const SceneTexture& texture = loader->textures[found];
	const String safe = SafeTextureFileName(texture.path);
	if (safe.IsEmpty())
		return RefuseTextureName(texture);
	if (!IsTextureFolderUsable())
		return false;

	const UChar* bytes = loader->textureData ? loader->textureData[found] : nullptr;
	const size_t length = size_t(texture.byteLength);
	if (length > 0 && !bytes)
	{
		textureFailure = String("its bytes are missing");
		return false;
	}
	std::string name = FittingFileName(safe.GetUtf8());
	if (name.empty())
		return RefuseTextureName(texture);
	try
	{
		textureFiles_.resize(size_t(loader->recordsRead[SECTION_TEXTURE]));
		return PlaceTexture(found, safe, std::move(name), bytes, length, fileName);
	}
	catch (const std::bad_alloc&)
	{
		textureFailure = String("out of memory");
		return false;
	}
}

Bool Attrib::NextFreeTextureName(const SceneTexture& texture, const String& safe, const std::string& ownName,
								 const UChar* bytes, size_t length, std::string& name)
{
	name = FreeTextureFileName(ownName, bytes, length);
	if (name.empty())
	{
		textureFailure = String("no free file name beside ") + safe;
		return false;
	}
	ConsolePrintString(String("Warning: Texture ") + texture.path + String(" written as ") + StringFromUtf8(name.c_str()) +
					   String(": ") + safe + String(" holds another texture of this scene"));
	return true;
}

Bool Attrib::PlaceTexture(Int32 index, const String& safe, std::string name, const UChar* bytes, size_t length,
						  Filename& fileName)
{
	const SceneTexture& texture = loader->textures[index];
	Bool freeName = false;
	const std::string ownName = name;
	// Another texture of this run wrote that name: the same bytes share the file, other bytes get a
	// name of their own beside it.
	const auto written = textureFileOwner_.find(name);
	if (written != textureFileOwner_.end())
	{
		const SceneTexture& other = loader->textures[written->second];
		const UChar* otherBytes = loader->textureData ? loader->textureData[written->second] : nullptr;
		if (size_t(other.byteLength) == length && (length == 0 || std::memcmp(otherBytes, bytes, length) == 0))
		{
			textureFiles_[size_t(index)] = name;
			fileName = Filename(StringFromUtf8(name.c_str()));
			return true;
		}
		freeName = true;
		if (!NextFreeTextureName(texture, safe, ownName, bytes, length, name))
			return false;
	}
	// Whatever is there already stays: a file is not written again, a link is never followed. A name
	// that another writer (another import into this folder) takes while this file is being written is
	// a file that is there already as well.
	for (Int32 tries = 0;; ++tries)
	{
		fileName = Filename(StringFromUtf8(name.c_str()));
		const Filename target = parameters->textureFolder + fileName;
		const Int32 existing = ExistingTextureFile(target);
		if (existing < 0)
		{
			textureFailure = String("something else is in the file's place");
			return false;
		}
		if (existing > 0)
		{
			// A name found free or holding these bytes, that another writer took since it was found:
			// its file is not this texture's, and the search goes on.
			if (!freeName || FileHolds(target.GetUtf8(), bytes, length))
				break;
		}
		else
		{
			const Int32 placed = WriteTextureFile(target, bytes, length);
			if (placed == kTextureWritten)
				break;
			if (placed == kTextureFailed)
				return false;
		}
		if (tries >= kPlacingTries)
		{
			textureFailure = String("the file could not be written");
			return false;
		}
		// A free name taken meanwhile is looked for again: this texture keeps its own bytes.
		if (freeName && !NextFreeTextureName(texture, safe, ownName, bytes, length, name))
			return false;
	}
	// A kept file is this texture's too: another texture of other bytes gets a name of their own.
	textureFiles_[size_t(index)] = name;
	textureFileOwner_.emplace(name, index);
	return true;
}

// The folder that a file is written into, held open while it is written: the temporary name and the
// placing are taken relative to it, so that a temporary name longer than the file's own fits also
// when the folder's path comes near the path limit.
struct HeldFolder
{
	explicit HeldFolder(const std::string& path) : path(path), fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
	~HeldFolder()
	{
		if (fd >= 0)
			::close(fd);
	}
	HeldFolder(const HeldFolder&) = delete;
	HeldFolder& operator=(const HeldFolder&) = delete;

	// A path that names `name` in the folder: the whole path when it fits, else one through the
	// folder held open.
	std::string PathOf(const std::string& name) const
	{
		const std::string whole = (path == "/" ? path : path + "/") + name;
		if (whole.size() < PATH_MAX)
			return whole;
		return "/proc/self/fd/" + std::to_string(fd) + "/" + name;
	}

	const std::string path;
	const int fd;
};

// A name of its own for writing a file in the folder, made there empty for this writer alone: a
// writer in another process of the same number (on another machine or in another container that
// shares the folder) does not get it too, and a link put there is never written through. `name` holds
// the name from before the file is made, so that the caller can remove it whatever follows. The path
// to open it by; empty when none could be made.
static std::string TemporaryIn(const HeldFolder& folder, std::string& name)
{
	static UInt32 counter = 0;
	for (Int32 tries = 0; folder.fd >= 0 && tries < 100; ++tries)
	{
		char own[64];
		std::snprintf(own, sizeof own, ".kirvo-tmp-%ld-%u", static_cast<long>(::getpid()), ++counter);
		name = own;
		const int fd = ::openat(folder.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
		if (fd >= 0)
		{
			::close(fd);
			return folder.PathOf(name);
		}
		name.clear();
		if (errno != EEXIST)
			break;
	}
	return std::string();
}

// Gives the finished file `from` of the folder the name `to` unless that name is taken: an existing
// file there, one that another import put there while this one was written, is never replaced. 1
// placed, 0 the name is taken, -1 failed.
static Int32 PlaceUnlessTaken(int folder, const std::string& from, const std::string& to)
{
	if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
		return 1;
	if (errno == EEXIST)
		return 0;
	if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
		return -1;
	// A file system without that rename: a second name for the file, then the first one goes.
	if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0)
	{
		::unlinkat(folder, from.c_str(), 0);
		return 1;
	}
	if (errno == EEXIST)
		return 0;
	if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
		return -1;
	// Nor links (a FAT or SMB share): the name is looked at just before the rename.
	struct stat st;
	if (::fstatat(folder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
		return 0;
	return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 1 : -1;
}

// True when the bytes went into the temporary file made in the held folder. The file is written
// through its path: a folder replaced at that path in the meantime took them into a file of the same
// name there (which goes again), and the held one, placed, would be an empty texture.
static Bool WrittenInHeldFolder(const HeldFolder& folder, const std::string& name, const std::string& path,
								size_t length)
{
	struct stat held;
	if (::fstatat(folder.fd, name.c_str(), &held, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(held.st_mode))
		return false;
	struct stat written;
	if (::stat(path.c_str(), &written) == 0 && (written.st_dev != held.st_dev || written.st_ino != held.st_ino))
	{
		::unlink(path.c_str());
		return false;
	}
	return static_cast<size_t>(held.st_size) == length;
}

// Writes the bytes as a new file; a failed write leaves nothing. Sets textureFailure on failure.
// The bytes go to a name of their own first and take the file's name only when whole: a file that is
// there is never written again, so a run killed in the middle would leave a cut file that every later
// import takes for the texture. kTextureTaken: another writer put a file at the name meanwhile, and
// this one's bytes are gone again.
Int32 Attrib::WriteTextureFile(const Filename& target, const UChar* bytes, size_t length)
{
	const std::string targetPath = target.GetUtf8();
	const size_t slash = targetPath.rfind('/');
	// A file right below the root has the root itself as its folder, not an empty path.
	const HeldFolder folder(slash == std::string::npos ? std::string(".") : targetPath.substr(0, slash == 0 ? 1 : slash));
	const std::string ownName = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
	// The temporary file goes again on every way out but its placing, also when an allocation throws
	// on the way: otherwise each failed write would leave a copy in the folder.
	std::string temporaryName;
	struct LeftOver
	{
		const HeldFolder& folder;
		const std::string& name;
		Bool armed = true;
		~LeftOver()
		{
			if (armed && !name.empty())
				::unlinkat(folder.fd, name.c_str(), 0);
		}
	} leftOver{folder, temporaryName};
	const std::string temporaryPath = TemporaryIn(folder, temporaryName);
	// Freed on every way out, also when an allocation throws while the file is written.
	struct FreeFile
	{
		void operator()(BaseFile* f) const { BaseFile::Free(f); }
	};
	std::unique_ptr<BaseFile, FreeFile> file(BaseFile::Alloc());
	if (!file)
	{
		textureFailure = String("out of memory");
		return kTextureFailed;
	}
	const Bool opened = !temporaryName.empty() && OpenFileForWrite(file.get(), Filename(StringFromUtf8(temporaryPath.c_str())));
	Bool ok = opened;
	if (ok && length > 0)
		ok = file->WriteBytes(bytes, static_cast<Int>(length));
	const Bool closed = file->Close();
	ok = ok && closed && file->GetError() == 0;
	file.reset();
	ok = ok && WrittenInHeldFolder(folder, temporaryName, temporaryPath, length);
	const Int32 placed = ok ? PlaceUnlessTaken(folder.fd, temporaryName, ownName) : -1;
	if (placed > 0)
	{
		leftOver.armed = false;
		return kTextureWritten;
	}
	if (placed == 0)
		return kTextureTaken;
	const std::string textureFolder = parameters->textureFolder.GetUtf8();
	textureFailure = !opened && ::access(textureFolder.c_str(), W_OK) != 0 ? String("the folder is not writable")
																			: String("the file could not be written");
	return kTextureFailed;
}

// "name_2.ext", "name_3.ext" ...: the first that no texture of this run uses and that is free in
// the folder or holds exactly these bytes (the file an earlier import of the scene wrote).
std::string Attrib::FreeTextureFileName(const std::string& name, const UChar* bytes, size_t length) const
{
	const size_t dot = name.rfind('.');
	const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
	const std::string suffix = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
	const std::string folder = parameters->textureFolder.GetUtf8();
	constexpr Int32 kBeyondLast = 100000;
	auto candidateOf = [&](Int32 n) { return CutToFit(stem, "_" + std::to_string(n) + suffix); };
	auto taken = [&](const std::string& candidate) { return textureFileOwner_.count(candidate) != 0; };
	// What is at a name's place: nothing (or nothing that can be told), a regular file of that size
	// (`size`), or something else.
	enum Place { kFree, kRegular, kOther };
	auto placeOf = [&](const std::string& candidate, UInt64& size) {
		struct stat st;
		if (::lstat((folder + "/" + candidate).c_str(), &st) != 0)
			return kFree;
		size = UInt64(st.st_size);
		return S_ISREG(st.st_mode) ? kRegular : kOther;
	};
	try
	{
		FreeNameSearch& search = freeNames_[name];
		// The names below `start` are files of this run's textures: the search goes on from there.
		for (; search.start < kBeyondLast; ++search.start)
		{
			const std::string candidate = candidateOf(search.start);
			if (candidate.empty())
				return candidate;
			if (!taken(candidate))
				break;
		}
		search.passed = std::max(search.passed, search.start);
		// The other files passed before: the first of them that holds these bytes and that no texture
		// of this run took since. Those of this size are read once to be told by their content.
		const UInt64 content = ContentHash(bytes, length);
		const auto unread = search.unread.find(UInt64(length));
		if (unread != search.unread.end())
		{
			for (const Int32 n : unread->second)
			{
				UInt64 hash = 0;
				if (FileContentHash(folder + "/" + candidateOf(n), length, hash))
					search.read[{UInt64(length), hash}].push_back(n);
			}
			search.unread.erase(unread);
		}
		const auto same = search.read.find({UInt64(length), content});
		if (same != search.read.end())
		{
			for (const Int32 n : same->second)
			{
				const std::string candidate = candidateOf(n);
				if (n >= search.start && !taken(candidate) && FileHolds(folder + "/" + candidate, bytes, length))
					return candidate;
			}
		}
		// Then the names not passed yet, in order; another file is passed for good.
		for (; search.passed < kBeyondLast; ++search.passed)
		{
			const std::string candidate = candidateOf(search.passed);
			if (candidate.empty())
				return candidate;
			if (taken(candidate))
				continue;
			UInt64 size = 0;
			const Place place = placeOf(candidate, size);
			if (place == kFree || (place == kRegular && FileHolds(folder + "/" + candidate, bytes, length)))
				return candidate;
			if (place == kRegular)
				search.unread[size].push_back(search.passed);
		}
		return std::string();
	}
	catch (const std::bad_alloc&)
	{
		freeNames_.clear();
	}
	// Without the search's memory: every name in turn.
	for (Int32 n = 2; n < kBeyondLast; ++n)
	{
		const std::string candidate = candidateOf(n);
		if (candidate.empty() || taken(candidate))
		{
			if (candidate.empty())
				return candidate;
			continue;
		}
		UInt64 size = 0;
		const Place place = placeOf(candidate, size);
		if (place == kFree || (place == kRegular && FileHolds(folder + "/" + candidate, bytes, length)))
			return candidate;
	}
	return std::string();
}
