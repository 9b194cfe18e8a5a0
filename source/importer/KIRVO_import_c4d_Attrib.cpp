#include "KIRVO_import_c4d_Attrib.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "c4d_basefile.h"
#include "c4d_basematerial.h"
#include "c4d_polygonobject.h"
#include "KIRVO_import_c4d_Cleaner.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Main.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_SceneLib.h"
#include "KIRVO_import_c4d_Util.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"
#include "mirc4d_Util.h"

namespace {

constexpr const char* kTextureFolderName = "tex";
// What writing a texture file came to.
constexpr Int32 kTextureFailed = 0;
constexpr Int32 kTextureWritten = 1;
constexpr Int32 kTextureTaken = 2;  // another writer took the name meanwhile
// Names taken by other writers one after the other before a texture gives up.
constexpr Int32 kPlacingTries = 100;
constexpr size_t kLongestFileName = 255;  // bytes of one name in a folder
constexpr Float64 kDegToRad = 0.017453292519943295;
constexpr Float64 kSmallestDivisor = 1e-9;
constexpr Float64 kFlagThreshold = 1e-6;
constexpr const char* kDashes = "-------------------------------------------------------";  // 55
// What one of the material library's materials takes beyond its record and a document material:
// the library's own, the host's loaded from the library's file and the copy in the document
// (measured by the memory benchmark).
constexpr Int64 kLibraryMaterialMemory = 55000;
// The names of a material record that describe its size, in the order of their bits.
constexpr const char* kSizeNames[8] = {"C4D_VER_MAIN",		 "C4D_VER_SUB",		  "C4D_CHSIZE_HORSIZE",
									   "C4D_CHSIZE_VERSIZE", "C4D_CHSIZE_DEPSIZE", kTextureAngleKey,
									   "C4D_CHSIZE_KEEPPROP", "C4D_CHSIZE_RANDORIG"};

// Material parameters of the internal materials.
enum : Int32
{
	MAT_USE_COLOR_FLAG = 1134,
	MAT_USE_BUMP = 2007,
	MAT_USE_ALPHA = 2008,
	MAT_BUMP_SHADER = 8006,
	MAT_BUMP_STRENGTH = 1009,
	MAT_ALPHA_IMAGE = 1014,
	NORMAL_SHADER_LINK = 1001,
	NORMAL_SHADER_MODE = 1005,
};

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

Bool IsAbsolute(const Filename& name)
{
	const String& s = name.GetString();
	return s.GetLength() > 0 && s[0] == U'/';
}

Bool Finite3(const Vector& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A divisor from the file; too small or not finite: 1 with a warning.
Float64 Divisor(Float64 value, const String& shaderName, const char* what)
{
	if (std::isfinite(value) && std::fabs(value) >= kSmallestDivisor)
		return value;
	ConsolePrintString(String("Warning: Material ") + shaderName + String(": ") + String(what) + String(" ") +
					   String::FloatToString(value) + String(" replaced by 1"));
	return 1.0;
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

// A record's text as the material library reads it and the host reads it back from the library's
// file, where that differs from the host's own reading: a byte that starts no valid UTF-8 sequence
// is an underscore there, not U+FFFD, and an encoded surrogate is kept as a unit of its own, which
// pairs with the next as one character or else comes back as U+FFFD.
String LibraryText(const char* text, size_t size)
{
	const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
	const size_t n = ::strnlen(text, size);
	auto continues = [&](size_t at) { return at < n && (b[at] & 0xC0) == 0x80; };
	std::u16string units;
	for (size_t i = 0; i < n;)
	{
		char32_t c = U'_';
		size_t used = 1;
		if (b[i] < 0x80)
			c = b[i];
		else if (b[i] >= 0xC2 && b[i] <= 0xDF && continues(i + 1))
		{
			c = char32_t((b[i] & 31u) << 6 | (b[i + 1] & 63u));
			used = 2;
		}
		else if (b[i] >= 0xE0 && b[i] <= 0xEF && continues(i + 1) && continues(i + 2))
		{
			const char32_t v = char32_t((b[i] & 15u) << 12 | (b[i + 1] & 63u) << 6 | (b[i + 2] & 63u));
			if (v >= 0x800)
			{
				c = v;
				used = 3;
			}
		}
		else if (b[i] >= 0xF0 && b[i] <= 0xF4 && continues(i + 1) && continues(i + 2) && continues(i + 3))
		{
			const char32_t v = char32_t((b[i] & 7u) << 18 | (b[i + 1] & 63u) << 12 | (b[i + 2] & 63u) << 6 |
										(b[i + 3] & 63u));
			if (v >= 0x10000 && v <= 0x10FFFF)
			{
				c = v;
				used = 4;
			}
		}
		if (c >= 0x10000)
		{
			units.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
			units.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
		}
		else
			units.push_back(char16_t(c));
		i += used;
	}
	std::u32string out;
	for (size_t i = 0; i < units.size(); ++i)
	{
		const char32_t u = units[i];
		if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
		{
			out.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
			++i;
		}
		else
			out.push_back(u >= 0xD800 && u < 0xE000 ? U'\uFFFD' : u);
	}
	return String(out);
}

// First material of the document with that name, of the grass type or of any other: a grass
// material named after its shader never stands in for the shader's own material.
BaseMaterial* FindDocumentMaterial(BaseDocument* doc, const String& name, Bool grass)
{
	for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext())
	{
		if ((m->GetType() == GRASS_MATERIAL) == grass && m->GetName() == name)
			return m;
	}
	return nullptr;
}

void SetParam(BaseList2D* node, Int32 id, const GeData& value)
{
	node->SetParameter(DescID(id), value);
}

} // namespace

void InsertTagLast(BaseObject* op, BaseTag* tag)
{
	BaseTag* last = op->GetFirstTag();
	while (last && last->GetNext())
		last = last->GetNext();
	op->InsertTag(tag, last);
}

Bool HasTag(const BaseObject* op, Int32 type)
{
	return op && op->GetTag(type) != nullptr;
}

Attrib::Attrib(Loader* aLoader, Parameters* aParameters) : loader(aLoader), parameters(aParameters)
{
	grassAvailable = FindTagPlugin(GRASS_TAG);
	sceneLib = GeAllocationShouldFail() ? nullptr : new (std::nothrow) SceneLib(loader, parameters);
}

Attrib::~Attrib()
{
	delete sceneLib;
}

namespace {

// The children from first on that keep accepts, by name in child order.
template <typename Keep>
Attrib::ChildrenInOrder NamedChildren(BaseObject* first, Keep keep)
{
	Attrib::ChildrenInOrder byName;
	for (BaseObject* walk = first; walk; walk = walk->GetNext())
	{
		if (keep(walk))
			byName[walk->GetName().GetU32()].push_back(walk);
	}
	return byName;
}

} // namespace

BaseObject* Attrib::FindChildNull(const String& name, BaseObject* parent) const
{
	return FindChild(name, parent, Onull);
}

BaseObject* Attrib::FindChild(const String& name, BaseObject* parent, Int32 type) const
{
	BaseObject* child = nullptr;
	if (parent)
		child = parent->GetDown();
	else if (parameters && parameters->document)
		child = parameters->document->GetFirstObject();
	if (childIndexOpen_)
	{
		try
		{
			std::unordered_map<Int32, ChildrenByName>& byType = childIndex_[parent];
			auto at = byType.find(type);
			if (at == byType.end())
			{
				ChildrenByName children;
				for (BaseObject* walk = child; walk; walk = walk->GetNext())
				{
					if (walk->GetType() == type)
						children.emplace(walk->GetName().GetU32(), walk);
				}
				at = byType.emplace(type, std::move(children)).first;
			}
			const auto found = at->second.find(name.GetU32());
			return found != at->second.end() ? found->second : nullptr;
		}
		catch (const std::bad_alloc&)
		{
			// Without the index from here on.
			DropChildIndex();
		}
	}
	for (; child; child = child->GetNext())
	{
		if (child->GetType() == type && IsSameString(child->GetName(), name))
			return child;
	}
	return nullptr;
}

void Attrib::OpenChildIndex()
{
	DropChildIndex();
	childIndexOpen_ = true;
}

void Attrib::CloseChildIndex()
{
	DropChildIndex();
}

void Attrib::DropChildIndex() const
{
	childIndexOpen_ = false;
	childIndex_.clear();
	emptyPolygons_.clear();
	protectedChildren_.clear();
}

BaseObject* Attrib::FindEmptyPolygonObject(const String& name, BaseObject* parent) const
{
	BaseObject* child = parent ? parent->GetDown() : parameters->document->GetFirstObject();
	if (childIndexOpen_)
	{
		// The objects that were empty when the index was made, by name in child order: those filled
		// since leave the back. An object made meanwhile is never empty.
		try
		{
			auto at = emptyPolygons_.find(parent);
			if (at == emptyPolygons_.end())
				at = emptyPolygons_.emplace(parent, NamedChildren(child, IsEmptyPolygonObject)).first;
			const auto found = at->second.find(name.GetU32());
			if (found == at->second.end())
				return nullptr;
			std::vector<BaseObject*>& objects = found->second;
			while (!objects.empty() && !IsEmptyPolygonObject(objects.back()))
				objects.pop_back();
			return objects.empty() ? nullptr : objects.back();
		}
		catch (const std::bad_alloc&)
		{
			// Without the index from here on.
			DropChildIndex();
		}
	}
	BaseObject* last = nullptr;
	for (; child; child = child->GetNext())
	{
		if (IsEmptyPolygonObject(child) && IsSameString(child->GetName(), name))
			last = child;
	}
	return last;
}

BaseObject* Attrib::TakeProtectedChild(const String& name, BaseObject* parent, Int32 type)
{
	// Each protected object stands in for one request of its name: a scene with two objects of one
	// name, one of them protected, still gets the other.
	const auto untaken = [&](BaseObject* op) { return op->GetType() == type && protectedTaken_.count(op) == 0; };
	BaseObject* found = nullptr;
	BaseObject* child = parent ? parent->GetDown() : parameters->document->GetFirstObject();
	Bool searched = false;
	if (childIndexOpen_)
	{
		try
		{
			auto at = protectedChildren_.find(parent);
			if (at == protectedChildren_.end())
				at = protectedChildren_.emplace(parent, NamedChildren(child, [](BaseObject* op) { return HasTag(op, ID_UPDATE_TAG); })).first;
			const auto named = at->second.find(name.GetU32());
			if (named != at->second.end())
			{
				for (BaseObject* op : named->second)
				{
					if (untaken(op))
					{
						found = op;
						break;
					}
				}
			}
			searched = true;
		}
		catch (const std::bad_alloc&)
		{
			// Without the index from here on.
			DropChildIndex();
		}
	}
	for (; !searched && child; child = child->GetNext())
	{
		if (untaken(child) && HasTag(child, ID_UPDATE_TAG) && IsSameString(child->GetName(), name))
		{
			found = child;
			break;
		}
	}
	if (found)
	{
		try
		{
			protectedTaken_.insert(found);
		}
		catch (const std::bad_alloc&)
		{
			// Not noted: it may stand in for a later request of its name too.
		}
	}
	return found;
}

BaseObject* Attrib::CreateObject(const String& name, BaseObject* parent, Int32 type, Bool tagNew)
{
	BaseDocument* doc = parameters->document;
	if (!doc)
		return nullptr;
	BaseObject* op = BaseObject::Alloc(type);
	if (!op)
		return nullptr;
	// The run's marker tag comes before the object enters the document: an object left there
	// without it could not be told from the user's by the clean-up or by a later run.
	// Memory running short before then frees the object.
	const Int32 made = PlaceNewObject(op, [&] {
		if (tagNew && !op->MakeTag(ID_NEWNULL_TAG))
			return 0;
		op->SetName(name);
		return 1;
	});
	if (!made)
	{
		BaseObject::Free(op);
		return nullptr;
	}
	doc->InsertObject(op, parent, nullptr);
	++madeOrFilled_;
	if (childIndexOpen_)
	{
		// Now the first child of its parent, so the first of its type and name.
		const auto at = childIndex_.find(parent);
		const auto byType = at != childIndex_.end() ? at->second.find(type) : std::unordered_map<Int32, ChildrenByName>::iterator();
		if (at != childIndex_.end() && byType != at->second.end())
		{
			try
			{
				byType->second[name.GetU32()] = op;
			}
			catch (const std::bad_alloc&)
			{
				DropChildIndex();
			}
		}
	}
	EventAdd();
	if (parameters->undo)
		doc->AddUndo(UNDOTYPE_NEW, op);
	return op;
}

BaseObject* Attrib::FindOrCreateNull(const String& name, BaseObject* parent, Bool instancePass)
{
	// A first import makes a null for every request, so siblings may share a name (two elements or
	// stories of one name); an update gives each request an earlier null of its own rather than
	// gathering them all into the first one.
	if (parameters->runMode == 2 && !instancePass)
	{
		if (BaseObject* found = TakeEarlierNull(name, parent))
			return found;
	}
	else if (instancePass)
	{
		if (BaseObject* found = FindChildNull(name, parent))
			return found;
	}
	return CreateObject(name, parent, Onull, true);
}

BaseObject* Attrib::FindInstanceContainer(const String& name, BaseObject* root) const
{
	BaseObject* unmarked = nullptr;
	for (BaseObject* op = root ? root->GetDown() : (parameters->document ? parameters->document->GetFirstObject() : nullptr);
		 op; op = op->GetNext())
	{
		if (op->GetType() != Onull || !IsSameString(op->GetName(), name))
			continue;
		if (HasTag(op, ID_SORT_TAG))
			return op;
		if (!unmarked && !HasTag(op, ID_NEWNULL_TAG))
			unmarked = op;
	}
	return unmarked;
}

BaseObject* Attrib::FindOrCreateContainer(const String& name, BaseObject* root)
{
	if (BaseObject* found = FindInstanceContainer(name, root))
		return found;
	return CreateObject(name, root, Onull, true);
}

BaseObject* Attrib::GetOrCreateNull(const String& name, BaseObject* parent)
{
	if (BaseObject* found = FindChildNull(name, parent))
		return found;
	return CreateObject(name, parent, Onull, true);
}

BaseObject* Attrib::FindOrCreateObject(const String& name, BaseObject* parent, Int32 type, Bool tagNew)
{
	if (parameters->runMode == 2)
	{
		if (BaseObject* found = FindChild(name, parent, type))
			return found;
	}
	return CreateObject(name, parent, type, tagNew);
}

BaseObject* Attrib::TakeEarlierNull(const String& name, BaseObject* parent)
{
	// Nulls may share a name (elements, stories, lights, cameras), so each request takes one of its
	// own. The earlier import inserted them as first children in the order in which this run asks
	// again, so the one made first is the last of its name.
	try
	{
		auto at = earlierNulls_.find(parent);
		if (at == earlierNulls_.end())
		{
			BaseObject* first = parent ? parent->GetDown() : (parameters->document ? parameters->document->GetFirstObject() : nullptr);
			at = earlierNulls_.emplace(parent, NamedChildren(first, [](BaseObject* op) { return op->GetType() == Onull; })).first;
		}
		const auto named = at->second.find(name.GetU32());
		if (named == at->second.end() || named->second.empty())
			return nullptr;
		BaseObject* op = named->second.back();
		named->second.pop_back();
		return op;
	}
	catch (const std::bad_alloc&)
	{
		earlierNulls_.clear();
		return FindChildNull(name, parent);
	}
}

namespace {

// Something is below the object that the update's clean-up did not empty: a polygon object with
// points, or any object but a null or a polygon object.
Bool HoldsSomething(BaseObject* op)
{
	for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
	{
		if (child->GetType() != Onull && !IsEmptyPolygonObject(child))
			return true;
		if (HoldsSomething(child))
			return true;
	}
	return false;
}

} // namespace

void Attrib::ReturnEmptyEarlierNull(const String& name, BaseObject* parent, BaseObject* op)
{
	if (parameters->runMode != 2 || !op || op->GetTag(ID_NEWNULL_TAG))
		return;
	// A null given back is taken again by the next request of its name: while nothing has been made
	// or filled since, it still holds nothing, and what the user keeps below it is not walked again.
	const auto seen = heldNothing_.find(op);
	if ((seen == heldNothing_.end() || seen->second != madeOrFilled_) && HoldsSomething(op))
		return;
	const auto at = earlierNulls_.find(parent);
	if (at == earlierNulls_.end())
		return;
	try
	{
		at->second[name.GetU32()].push_back(op);
		heldNothing_[op] = madeOrFilled_;
	}
	catch (const std::bad_alloc&)
	{
		// Kept by this request then, as before.
	}
}

BaseObject* Attrib::FindOrCreatePlacedNull(const String& name, BaseObject* parent, const Float64 position[3])
{
	BaseObject* op = parameters->runMode == 2 ? TakeEarlierNull(name, parent) : nullptr;
	if (!op)
		op = CreateObject(name, parent, Onull, false);
	if (!op)
		return nullptr;
	Vector pos(position[0], position[1], position[2]);
	if (parameters->centreOffset)
		pos = LessCentre(pos, Vector(loader->sceneCentre.x, loader->sceneCentre.y, loader->sceneCentre.z), name, "position");
	op->SetRelPos(pos);
	return op;
}

Bool Attrib::IsUpdateLocked(BaseObject* op) const
{
	if (parameters->runMode != 2)
		return false;
	for (BaseObject* walk = op; walk; walk = walk->GetUp())
	{
		if (HasTag(walk, ID_KIRVO_TAG))
			return false;
		if (HasTag(walk, ID_UPDATE_TAG))
			return true;
	}
	return false;
}

Bool Attrib::HasNoUpdateTag(BaseObject* op) const
{
	return HasTag(op, ID_UPDATE_TAG);
}

BaseMaterial* Attrib::DocumentMaterial(BaseDocument* doc, const String& name, Bool grass) const
{
	try
	{
		if (doc != materialDocument_ || doc->GetFirstMaterial() != materialFirst_)
		{
			materialDocument_ = nullptr;
			for (auto& byName : materialsByName_)
				byName.clear();
			for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext())
				materialsByName_[m->GetType() == GRASS_MATERIAL ? 1 : 0].emplace(m->GetName().GetU32(), m);
			materialDocument_ = doc;
			materialFirst_ = doc->GetFirstMaterial();
		}
		const auto& byName = materialsByName_[grass ? 1 : 0];
		const auto found = byName.find(name.GetU32());
		return found != byName.end() ? found->second : nullptr;
	}
	catch (const std::bad_alloc&)
	{
		materialDocument_ = nullptr;
		return FindDocumentMaterial(doc, name, grass);
	}
}

void Attrib::InsertDocumentMaterial(BaseDocument* doc, BaseMaterial* material)
{
	doc->InsertMaterial(material);
	// Now the first of its name.
	if (doc != materialDocument_ || doc->GetFirstMaterial() != material)
		return;
	try
	{
		materialsByName_[material->GetType() == GRASS_MATERIAL ? 1 : 0][material->GetName().GetU32()] = material;
		materialFirst_ = material;
	}
	catch (const std::bad_alloc&)
	{
		materialDocument_ = nullptr;
	}
}

LayerObject* Attrib::FindLayer(GeListHead* root, const String& name)
{
	try
	{
		if (root != layerRoot_ || root->GetFirst() != layerFirst_)
		{
			layerRoot_ = nullptr;
			layersByName_.clear();
			for (LayerObject* walk = static_cast<LayerObject*>(root->GetFirst()); walk; walk = walk->GetNext())
				layersByName_.emplace(walk->GetName().GetU32(), walk);
			layerRoot_ = root;
			layerFirst_ = root->GetFirst();
		}
		const auto found = layersByName_.find(name.GetU32());
		return found != layersByName_.end() ? found->second : nullptr;
	}
	catch (const std::bad_alloc&)
	{
		// Without the map: the first layer of the name in the list.
		layerRoot_ = nullptr;
		LayerObject* layer = static_cast<LayerObject*>(root->GetFirst());
		while (layer && !IsSameString(layer->GetName(), name))
			layer = layer->GetNext();
		return layer;
	}
}

Int32 Attrib::AssignLayer(BaseObject* op, const String& layerName)
{
	BaseDocument* doc = parameters->document;
	GeListHead* root = doc ? doc->GetLayerObjectRoot() : nullptr;
	if (!root)
		return ATTRIB_NO_LAYER_LIST;
	LayerObject* layer = FindLayer(root, layerName);
	if (!layer)
	{
		layer = LayerObject::Alloc();
		if (!layer)
			return ATTRIB_LAYER_NOT_MADE;
		PlaceNewObject(layer, [&] {
			layer->SetName(layerName);
			root->InsertFirst(layer);
			return 0;
		});
		if (root == layerRoot_)
		{
			try
			{
				layersByName_.emplace(layerName.GetU32(), layer);
				layerFirst_ = layer;
			}
			catch (const std::bad_alloc&)
			{
				layerRoot_ = nullptr;
			}
		}
		root->Message(MSG_UPDATE);
		EventAdd();
		if (parameters->undo)
			doc->AddUndo(UNDOTYPE_NEW, layer);
	}
	if (op)
		op->SetLayerObject(layer);
	return 0;
}

Int32 Attrib::AddNoSortTag(BaseObject* op, Bool value)
{
	if (!op || HasTag(op, ID_SORT_TAG))
		return 0;
	if (BaseTag* tag = op->MakeTag(ID_SORT_TAG))
		tag->GetDataInstance()->SetBool(1000, value);
	return 0;
}

Int32 Attrib::AddNoUpdateTag(BaseObject* op)
{
	// A definition the user keeps unchanged that did not get its tag would be rebuilt by the next
	// update, though this run ended as if it were protected.
	if (op && !HasTag(op, ID_UPDATE_TAG) && !op->MakeTag(ID_UPDATE_TAG))
		return ATTRIB_NO_MEMORY;
	return 0;
}

void Attrib::SetObjectModes(BaseObject* op, Bool editor, Bool render)
{
	if (!op)
		return;
	if (editor && op->GetEditorMode() != MODE_OFF)
		op->SetEditorMode(MODE_OFF);
	if (render && op->GetRenderMode() != MODE_OFF)
		op->SetRenderMode(MODE_OFF);
}

// The library's materials cost far more than their records: each is built by the library, loaded
// from its file and copied into the document. An import whose share of memory cannot take them keeps
// the plug-in's own materials rather than go beyond it.
Bool Attrib::LibraryMaterialsAffordable() const
{
	Int64 materials = 0;
	for (Int32 i = 0; i < loader->recordsRead[SECTION_MATERIAL_BLOCK]; ++i)
		materials += loader->materialRecords[i].validCount > 0 ? 1 : 0;
	const Int64 need = materials * kLibraryMaterialMemory;
	if (need <= loader->MemoryLeft())
		return true;
	ConsolePrintf("Warning: The %lld materials of the material library would need %lld MB of memory, more than the "
				  "%lld MB this import may still take: the plug-in's own materials are used",
				  (long long)materials, (long long)(need >> 20), (long long)(loader->MemoryLeft() >> 20));
	return false;
}

Int32 Attrib::PrepareMaterials()
{
	BaseDocument* doc = parameters->document;

	const Filename documentPath = doc ? doc->GetDocumentPath() : Filename();
	if (documentPath.IsEmpty())
	{
		ConsolePrintf("Not found previous texture path");
		textureBase = parameters->sceneFileName.GetDirectory().GetString();
	}
	else
	{
		documentPathKnown = true;
		textureBase = documentPath.GetString();
	}

	const Filename base(textureBase);
	const String folder = parameters->textureFolder.GetString();
	if (folder.IsEmpty() || folder == String(kTextureFolderName))
		parameters->textureFolder = base + Filename(kTextureFolderName);
	else if (!IsAbsolute(parameters->textureFolder))
		parameters->textureFolder = base + parameters->textureFolder;

	const Int32 shaders = loader->recordsRead[SECTION_SHADER];
	const Int32 internals = loader->recordsRead[SECTION_INTERNAL_SHADER];
	const Int32 records = loader->recordsRead[SECTION_MATERIAL_BLOCK];
	const Int32 wanted = loader->header.wantedMaterialMode;
	if (loader->header.version >= SCENE_VERSION_220)
	{
		if (wanted > 1)
		{
			if (internals == shaders)
				materialMode = 2;
			if (wanted == 3 && records == shaders)
			{
				// A bridge that memory did not suffice for is no reason to build lesser materials
				// without a word: the run ends as any run short of memory does.
				if (!sceneLib || sceneLib->entries.Count() == 0)
					return LOADER_OUT_OF_MEMORY;
				libraryTextureFolder_ = parameters->textureFolder;
				if (LibraryMaterialsAffordable() && sceneLib->CreateMaterialFiles() && sceneLib->LoadMaterialFiles())
					materialMode = 3;
				else if (sceneLib->outOfMemory)
					return LOADER_OUT_OF_MEMORY;
			}
		}
	}
	else if (internals == shaders)
	{
		materialMode = 2;
	}

	if (materialMode == 2 || materialMode == 3)
	{
		ConsolePrintf("%s", kDashes);
		ConsolePrintf("%s", materialMode == 2 ? "Internal Engine Material Mode!" : "C4D Engine Material Mode!");
		ConsolePrintf("%s", kDashes);
	}
	ConsolePrintString(String("Project texture path:") + parameters->textureFolder.GetString());
	return 0;
}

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

Bool Attrib::ExtractTexture(const String& textureName, Filename& fileName)
{
	textureFailure = String();
	textureNotInScene = false;
	const Int32 count = loader->textures ? loader->recordsRead[SECTION_TEXTURE] : 0;
	const String wanted = textureName.ToUpper();
	Int32 found = -1;
	try
	{
		// The first texture of the name as its stored path, else as its base name, whatever the case.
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
	{
		ConsolePrintString(String("Warning: Texture name refused: ") + texture.path);
		textureFailure = String("the name is refused");
		return false;
	}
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
	{
		ConsolePrintString(String("Warning: Texture name refused: ") + texture.path);
		textureFailure = String("the name is refused");
		return false;
	}
	try
	{
		textureFiles_.resize(size_t(count));
		Bool freeName = false;
		const std::string ownName = name;
		auto NextFreeName = [&]() {
			name = FreeTextureFileName(ownName, bytes, length);
			if (name.empty())
			{
				textureFailure = String("no free file name beside ") + safe;
				return false;
			}
			ConsolePrintString(String("Warning: Texture ") + texture.path + String(" written as ") +
							   StringFromUtf8(name.c_str()) + String(": ") + safe +
							   String(" holds another texture of this scene"));
			return true;
		};
		// Another texture of this run wrote that name: the same bytes share the file, other bytes
		// get a name of their own beside it.
		const auto written = textureFileOwner_.find(name);
		if (written != textureFileOwner_.end())
		{
			const SceneTexture& other = loader->textures[written->second];
			const UChar* otherBytes = loader->textureData ? loader->textureData[written->second] : nullptr;
			if (size_t(other.byteLength) == length && (length == 0 || std::memcmp(otherBytes, bytes, length) == 0))
			{
				textureFiles_[size_t(found)] = name;
				fileName = Filename(StringFromUtf8(name.c_str()));
				return true;
			}
			freeName = true;
			if (!NextFreeName())
				return false;
		}
		// Whatever is there already stays: a file is not written again, a link is never followed. A
		// name that another writer (another import into this folder) takes while this file is being
		// written is a file that is there already as well.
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
			if (freeName && !NextFreeName())
				return false;
		}
		// A kept file is this texture's too: another texture of other bytes gets a name of its own.
		textureFiles_[size_t(found)] = name;
		textureFileOwner_.emplace(name, found);
	}
	catch (const std::bad_alloc&)
	{
		textureFailure = String("out of memory");
		return false;
	}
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

Bool Attrib::ParseMaterialInfo(Int32 shaderIndex)
{
	if (!loader->shaderInfos || !loader->materialRecords || shaderIndex < 0 ||
		shaderIndex >= loader->recordsRead[SECTION_MATERIAL_BLOCK])
		return true;
	ReadMaterialRecord(shaderIndex, loader->shaderInfos[shaderIndex], true);
	return true;
}

void Attrib::ReadMaterialRecord(Int32 shaderIndex, C4dShaderInfo& info, Bool extractTextures)
{
	info.sizeComplete = false;
	info.grass = false;
	const MaterialRecord& record = loader->materialRecords[shaderIndex];
	// A size too large for a number after scaling counts as 0.
	auto scaled = [&](Float64 v) {
		const Float64 r = v * parameters->lengthScale / parameters->scale;
		return std::isfinite(r) ? r : 0.0;
	};
	auto whole = [](Float64 v) {
		if (v >= 2147483647.0)
			return Int32(2147483647);
		if (v <= -2147483648.0)
			return Int32(-2147483647 - 1);
		return static_cast<Int32>(v);
	};
	// The eight size names found, each counted once.
	UInt32 foundNames = 0;
	for (Int32 i = 0; record.params && i < record.paramCount; ++i)
	{
		const ParamRecord& p = record.params[i];
		if (!p.defined || !p.valueKind)
			continue;
		const char* key = p.key;
		if (p.nodeNumber != 0)
		{
			if (extractTextures && std::strcmp(key, "C4D_SHIMAGE_FILE") == 0 && p.valueKind == 2)
			{
				Filename written;
				const String name = StringFromUtf8(p.textValue);
				if (!ExtractTexture(name, written))
					ConsolePrintString(String("Warning: Extract texture failed: ") + name);
				else
					NoteWrittenImageFile(shaderIndex, LibraryText(p.textValue, sizeof p.textValue), written);
			}
			continue;
		}
		const Float64 v = std::isfinite(p.numberValue) ? p.numberValue : 0.0;
		const Bool flag = std::fabs(v) > kFlagThreshold;
		if (std::strcmp(key, "C4D_CHGRA_STATE") == 0)
		{
			if (p.valueKind == 1)
				info.grass = flag;
			continue;
		}
		Int32 name = 0;
		while (name < 8 && std::strcmp(key, kSizeNames[name]) != 0)
			++name;
		switch (name)
		{
			case 0: info.verMain = whole(v); break;
			case 1: info.verSub = whole(v); break;
			case 2: info.horSize = scaled(v); break;
			case 3: info.verSize = scaled(v); break;
			case 4: info.depSize = scaled(v); break;
			case 5: info.angle = v * kDegToRad; break;
			case 6: info.keepProportions = flag; break;
			case 7: info.randomOrigin = flag; break;
			default: continue;
		}
		foundNames |= 1u << name;
	}
	Int32 found = 0;
	for (; foundNames; foundNames &= foundNames - 1)
		++found;
	if (found >= 7)
		info.sizeComplete = true;
}

void Attrib::NoteWrittenImageFile(Int32 shaderIndex, const String& recordName, const Filename& written)
{
	// The library joins its texture folder with the record's name, as the name is in the record.
	const String safe = SafeTextureFileName(recordName);
	if (materialMode != 3 || safe.IsEmpty())
		return;
	try
	{
		// The library's texture folder is a path without a trailing separator and blanks.
		std::u32string folder = libraryTextureFolder_.GetString().GetU32();
		if (folder.size() > 1 && folder.back() == U'/')
			folder.pop_back();
		while (!folder.empty() && folder.back() == U' ')
			folder.pop_back();
		const String libraryFile = (Filename(String(folder)) + Filename(safe)).GetString();
		const String writtenFile = (parameters->textureFolder + written).GetString();
		if (libraryFile == writtenFile)
			return;
		movedImageFiles_.push_back({shaderIndex, libraryFile, writtenFile});
	}
	catch (const std::bad_alloc&)
	{
		// The copy keeps the library's name.
	}
}

void Attrib::UseWrittenImageFiles(BaseMaterial* material, Int32 shaderIndex) const
{
	auto written = [&](const String& file) -> const String* {
		for (const MovedImageFile& moved : movedImageFiles_)
		{
			if (moved.shaderIndex == shaderIndex && moved.libraryFile == file)
				return &moved.writtenFile;
		}
		return nullptr;
	};
	if (!material || movedImageFiles_.empty())
		return;
	// The whole shader tree, without recursion: trees from a file can be deep.
	for (BaseShader* shader = material->GetFirstShader(); shader;)
	{
		if (shader->GetType() == Xbitmap)
		{
			BaseContainer* data = shader->GetDataInstance();
			if (const String* file = written(data->GetFilename(BITMAPSHADER_FILENAME).GetString()))
				data->SetFilename(BITMAPSHADER_FILENAME, Filename(*file));
		}
		if (BaseShader* down = shader->GetDown())
		{
			shader = down;
			continue;
		}
		while (shader && !shader->GetNext())
			shader = static_cast<BaseShader*>(shader->GetUp());
		shader = shader ? shader->GetNext() : nullptr;
	}
	// The channels that show those files.
	for (Int32 id = 0; id < CHANNEL_COUNT; ++id)
	{
		BaseChannel* channel = material->GetChannel(id);
		if (!channel)
			continue;
		BaseContainer data = channel->GetData();
		if (const String* file = written(data.GetString(BASECHANNEL_TEXTURE)))
		{
			data.SetString(BASECHANNEL_TEXTURE, *file);
			channel->SetData(data);
		}
	}
}

BaseMaterial* Attrib::GetMaterial(Int32 shaderIndex)
{
	BaseDocument* doc = parameters->document;
	if (!parameters->assignMaterials || !doc || !loader->shaders || shaderIndex < 0 ||
		shaderIndex >= loader->recordsRead[SECTION_SHADER])
		return nullptr;
	const SceneShader& shader = loader->shaders[shaderIndex];
	if (BaseMaterial* existing = DocumentMaterial(doc, shader.name, false))
		return existing;

	const Bool hasRecord = loader->materialRecords && shaderIndex < loader->recordsRead[SECTION_MATERIAL_BLOCK] &&
						   loader->materialRecords[shaderIndex].validCount != 0;
	C4dShaderInfo* info = loader->shaderInfos && shaderIndex < loader->recordsRead[SECTION_MATERIAL_BLOCK]
							  ? &loader->shaderInfos[shaderIndex]
							  : nullptr;
	BaseMaterial* material = nullptr;
	if (materialMode == 3 && hasRecord && info)
	{
		ResolveLibraryState(shaderIndex);
		material = sceneLib ? sceneLib->FindMaterial(StringFromInt(shaderIndex)) : nullptr;
		info->fromLibrary = material != nullptr;
		if (material)
		{
			PlaceNewObject(material, [&] {
				UseWrittenImageFiles(material, shaderIndex);
				material->SetName(shader.name);
				InsertDocumentMaterial(doc, material);
				return 1;
			});
			EventAdd();
		}
		else
		{
			ConsolePrintf("Warning: Import C4D material failed, use internal material");
		}
	}

	if (!material)
	{
		material = BaseMaterial::Alloc(Mmaterial);
		if (!material)
			return nullptr;
		PlaceNewObject(material, [&] {
			material->SetName(shader.name);
			InsertDocumentMaterial(doc, material);
			return 1;
		});
		EventAdd();
		Vector colour(shader.colour.x, shader.colour.y, shader.colour.z);
		if (!Finite3(colour))
		{
			ConsolePrintString(String("Warning: Material ") + shader.name + String(": colour is not a number, black used"));
			colour = Vector();
		}
		if (BaseChannel* channel = material->GetChannel(CHANNEL_COLOR))
		{
			BaseContainer data = channel->GetData();
			data.SetVector(BASECHANNEL_COLOR_EX, colour);
			channel->SetData(data);
		}
		SetParam(material, MAT_USE_COLOR_FLAG, GeData(Int32(0)));

		const Bool hasInternal = loader->internalShaders && shaderIndex < loader->recordsRead[SECTION_INTERNAL_SHADER];
		if (materialMode != 1 && hasInternal)
		{
			const InternalShader& internal = loader->internalShaders[shaderIndex];
			if (internal.hasTexture && parameters->textures && !SetupTexture(material, shaderIndex))
				return nullptr;
			if (internal.hasPlacement && !SetupExtended(material, shaderIndex))
				return nullptr;
		}
	}

	material->Update(true, true);
	material->Message(MSG_UPDATE);
	if (parameters->undo)
		doc->AddUndo(UNDOTYPE_NEW, material);
	return material;
}

void Attrib::ResolveLibraryState(Int32 shaderIndex)
{
	if (materialMode != 3 || !loader->shaderInfos || !loader->materialRecords || shaderIndex < 0 ||
		shaderIndex >= loader->recordsRead[SECTION_MATERIAL_BLOCK] || loader->materialRecords[shaderIndex].validCount == 0)
		return;
	if (libraryStateKnown_.size() <= size_t(shaderIndex))
		libraryStateKnown_.resize(size_t(loader->recordsRead[SECTION_MATERIAL_BLOCK]), 0);
	if (libraryStateKnown_[size_t(shaderIndex)])
		return;
	libraryStateKnown_[size_t(shaderIndex)] = 1;
	C4dShaderInfo& info = loader->shaderInfos[shaderIndex];
	info.fromLibrary = false;
	ParseMaterialInfo(shaderIndex);
	info.fromLibrary = sceneLib && sceneLib->HasMaterial(StringFromInt(shaderIndex));
}

void Attrib::ResolveLibraryStateAhead(Int32 shaderIndex)
{
	BaseDocument* doc = parameters->document;
	// The lookup takes a document material of the shader's name as it is, and makes nothing
	// without the assign setting.
	if (!parameters->assignMaterials || !doc || !loader->shaders || shaderIndex < 0 || shaderIndex >= loader->recordsRead[SECTION_SHADER] ||
		DocumentMaterial(doc, loader->shaders[shaderIndex].name, false))
		return;
	ResolveLibraryState(shaderIndex);
}

Attrib::LibraryTurn Attrib::UvLibraryTurn(Int32 shaderIndex, Bool earlierTags)
{
	LibraryTurn turn;
	// The material a kept texture tag shows is a copy of the library's only when the import that
	// made it took the library's materials; an import that kept no mode is taken to have had the
	// library this run has.
	const Int32 earlierMode = parameters->previousMaterialMode;
	const Bool earlierCopies = earlierMode == 3 || (earlierMode == 0 && materialMode == 3);
	if ((materialMode != 3 && !(earlierTags && earlierCopies)) || !loader->shaderInfos || shaderIndex < 0 ||
		shaderIndex >= loader->recordsRead[SECTION_MATERIAL_BLOCK])
		return turn;
	const C4dShaderInfo& info = loader->shaderInfos[shaderIndex];
	const size_t index = size_t(shaderIndex);
	const Bool lookedUp = index < libraryStateKnown_.size() && libraryStateKnown_[index];
	// Tags of an earlier import that took no copies show its own materials, whatever another object
	// of the shader has this run look up.
	if (materialMode == 3 && (info.fromLibrary || lookedUp) && (!earlierTags || earlierCopies))
	{
		turn.fromLibrary = info.fromLibrary;
		turn.sizeComplete = info.sizeComplete;
		turn.angle = info.angle;
		return turn;
	}
	if (!earlierTags || !earlierCopies)
		return turn;
	if (index < reusedTurns_.size() && reusedTurns_[index].known)
		return reusedTurns_[index];
	// The material those tags show is not looked up again: the shader's document material reused as
	// it is, or the copy that the user renamed or removed since. So no lookup tells whether it came
	// from the library: the record answers as it did when it was copied, and so does the library
	// when this run has it; without it, the earlier import's library made every record's.
	if (!parameters->assignMaterials || !parameters->document || !loader->materialRecords || !loader->shaders ||
		shaderIndex >= loader->recordsRead[SECTION_SHADER] || loader->materialRecords[shaderIndex].validCount == 0)
		return turn;
	C4dShaderInfo values = info;
	ReadMaterialRecord(shaderIndex, values, false);
	turn.known = true;
	turn.fromLibrary = materialMode != 3 || (sceneLib && sceneLib->HasMaterial(StringFromInt(shaderIndex)));
	turn.sizeComplete = values.sizeComplete;
	turn.angle = values.angle;
	if (reusedTurns_.size() <= index)
		reusedTurns_.resize(size_t(loader->recordsRead[SECTION_MATERIAL_BLOCK]));
	reusedTurns_[index] = turn;
	return turn;
}

Bool Attrib::RecordAsksForGrass(Int32 shaderIndex)
{
	const size_t index = size_t(shaderIndex);
	if (index < libraryStateKnown_.size() && libraryStateKnown_[index])
		return loader->shaderInfos[shaderIndex].grass;
	// The shader's document material was taken as it is, so its record was not read for it: read
	// it now, quietly and without touching what the lookup would have set.
	C4dShaderInfo values = loader->shaderInfos[shaderIndex];
	ReadMaterialRecord(shaderIndex, values, false);
	return values.grass;
}

Bool Attrib::SetupTexture(BaseMaterial* material, Int32 shaderIndex)
{
	const InternalShader& internal = loader->internalShaders[shaderIndex];
	ConsolePrintString(String("Material Use texture: ") + internal.textureName);
	Filename fileName;
	if (!ExtractTexture(internal.textureName, fileName))
	{
		ConsolePrintString(String("Error: Texture ") + internal.textureName + String(" not written in ") +
						   parameters->textureFolder.GetString() + String(": ") + textureFailure);
		return false;
	}
	const Filename folder = parameters->textureFolder;

	auto setTexture = [&](BaseChannel* channel) {
		BaseContainer data = channel->GetData();
		data.SetString(BASECHANNEL_TEXTURE, fileName.GetString());
		data.SetFilename(BASECHANNEL_SUGGESTEDFOLDER, folder);
		channel->SetData(data);
	};
	BaseChannel* colour = material->GetChannel(CHANNEL_COLOR);
	if (!colour)
		return false;
	setTexture(colour);

	const Float64* x = internal.placement;
	auto finite = [](Float64 v) { return std::isfinite(v) ? v : 0.0; };
	if (internal.flags[0])
	{
		if (!material->GetChannel(CHANNEL_BUMP))
			return false;
		SetParam(material, MAT_USE_BUMP, GeData(Int32(1)));
		// Shaders not yet in the material go when memory runs short.
		NewNode<BaseShader> normal(BaseShader::Alloc(Xnormal));
		NewNode<BaseShader> bitmap(BaseShader::Alloc(Xbitmap));
		if (!normal || !bitmap)
			return false;
		SetParam(bitmap.get(), BITMAPSHADER_FILENAME, GeData(folder + fileName));
		SetParam(normal.get(), NORMAL_SHADER_MODE, GeData(Int32(1)));
		normal->GetDataInstance()->SetLink(NORMAL_SHADER_LINK, bitmap.get());
		normal->InsertShader(bitmap.release());
		material->GetDataInstance()->SetLink(MAT_BUMP_SHADER, normal.get());
		material->InsertShader(normal.release());
		const Float64 sum = finite(x[10]) + finite(x[11]) + finite(x[12]);
		SetParam(material, MAT_BUMP_STRENGTH, GeData(sum > 0.5 ? -0.4 : 0.4));
	}
	if (internal.flags[1])
	{
		BaseChannel* alpha = material->GetChannel(CHANNEL_ALPHA);
		if (!alpha)
			return false;
		SetParam(material, MAT_USE_ALPHA, GeData(Int32(finite(x[0]) > kFlagThreshold ? 1 : 0)));
		setTexture(alpha);
		SetParam(material, MAT_ALPHA_IMAGE, GeData(Int32(1)));
	}
	return true;
}

Bool Attrib::SetupExtended(BaseMaterial* material, Int32 shaderIndex)
{
	const SceneShader& shader = loader->shaders[shaderIndex];
	const InternalShader& internal = loader->internalShaders[shaderIndex];
	Float64 x[14] = {};
	Bool warned = false;
	for (Int32 i = 0; i < 13; ++i)
	{
		x[i + 1] = internal.placement[i];
		if (!std::isfinite(x[i + 1]))
		{
			if (!warned)
				ConsolePrintString(String("Warning: Material ") + shader.name + String(": placement value is not a number, 0 used"));
			warned = true;
			x[i + 1] = 0.0;
		}
	}
	auto on = [&](Int32 id) { SetParam(material, id, GeData(Int32(1))); };
	auto real = [&](Int32 id, Float64 v) { SetParam(material, id, GeData(std::isfinite(v) ? v : 0.0)); };
	auto colour = [&](Int32 id, Float64 r, Float64 g, Float64 b) { SetParam(material, id, GeData(Vector(r, g, b))); };

	if (x[7] > 0)
		on(1002);
	if (x[8] > 0)
		on(1000);
	if (x[9] > 0)
		on(1001);

	if (x[3] > 0)
		on(2002);
	colour(2300, x[4], x[5], x[6]);
	real(2301, x[3]);

	if (x[1] > 0)
	{
		on(2003);
		real(1005, 1.45);
	}
	const Vector shaderColour(shader.colour.x, shader.colour.y, shader.colour.z);
	SetParam(material, 2400, GeData(Finite3(shaderColour) ? shaderColour : Vector()));
	real(2401, x[1]);

	const Bool specular = x[10] > 0 && x[9] > 0 && (x[10] >= x[9] || x[10] > 0.5);
	if (specular)
		on(2004);
	real(2501, x[10] / 3.0);
	colour(2500, x[11], x[12], x[13]);

	on(2009);
	real(1016, 1.0 - std::tan(x[10]));
	real(1017, x[10]);

	if (!specular)
		on(2010);
	colour(3100, x[11], x[12], x[13]);
	return true;
}

Int32 Attrib::AssignMaterial(BaseObject* op, Int32 shaderIndex)
{
	if (!op)
		return MATERIAL_NOT_MADE;
	if (op->GetTag(Ttexture))
		return 0;
	BaseMaterial* material = GetMaterial(shaderIndex);
	if (!material)
		return MATERIAL_NOT_MADE;

	const Bool hasRecord = loader->materialRecords && shaderIndex < loader->recordsRead[SECTION_MATERIAL_BLOCK] &&
						   loader->materialRecords[shaderIndex].validCount != 0;
	if (materialMode == 3 && hasRecord && loader->shaderInfos && grassAvailable && sceneLib &&
		RecordAsksForGrass(shaderIndex))
	{
		// One grass material per shader name, shared like the shader's own material.
		BaseDocument* doc = parameters->document;
		const String& name = loader->shaders[shaderIndex].name;
		BaseMaterial* grassMaterial = DocumentMaterial(doc, name, true);
		if (!grassMaterial)
		{
			grassMaterial = sceneLib->FindMaterial(StringFromInt(shaderIndex) + String("_grass"));
			if (grassMaterial)
			{
				PlaceNewObject(grassMaterial, [&] {
					UseWrittenImageFiles(grassMaterial, shaderIndex);
					grassMaterial->SetName(name);
					InsertDocumentMaterial(doc, grassMaterial);
					return 1;
				});
				EventAdd();
				grassMaterial->Update(true, true);
				grassMaterial->Message(MSG_UPDATE);
				if (parameters->undo)
					doc->AddUndo(UNDOTYPE_NEW, grassMaterial);
			}
		}
		if (grassMaterial)
		{
			BaseTag* tag = BaseTag::Alloc(GRASS_TAG);
			if (!tag)
				return MATERIAL_GRASS_TAG_NOT_MADE;
			NewNode<BaseTag> owned(tag);
			tag->GetDataInstance()->SetLink(GRASS_TAG_MATERIAL, grassMaterial);
			InsertTagLast(op, owned.release());
			EventAdd();
		}
	}
	return AddTextureTag(op, shaderIndex, material);
}

Int32 Attrib::AddTextureTag(BaseObject* op, Int32 shaderIndex, BaseMaterial* material)
{
	TextureTag* tag = TextureTag::Alloc();
	if (!tag)
		return MATERIAL_TEXTURE_TAG_NOT_MADE;
	// Owned until it is on the object: memory running short before then frees it.
	NewNode<BaseTag> owned(tag);
	if (parameters->assignMaterials)
		tag->SetMaterial(material);

	const Int32 mode = materialMode;
	const C4dShaderInfo* info =
		loader->shaderInfos && shaderIndex >= 0 && shaderIndex < loader->recordsRead[SECTION_MATERIAL_BLOCK]
			? &loader->shaderInfos[shaderIndex]
			: nullptr;
	const Bool fromLibrary = info && info->fromLibrary;
	const Bool hasInternal =
		loader->internalShaders && shaderIndex >= 0 && shaderIndex < loader->recordsRead[SECTION_INTERNAL_SHADER];
	if ((mode == 2 || (mode == 3 && !fromLibrary)) && hasInternal)
	{
		const InternalShader& internal = loader->internalShaders[shaderIndex];
		if (internal.hasTexture)
		{
			const String& name = loader->shaders[shaderIndex].name;
			const Float64 sU = internal.flags[2] ? -1.0 : 1.0;
			const Float64 sV = internal.flags[3] ? -1.0 : 1.0;
			const Float64 width = Divisor(internal.textureValues[0], name, "tile width");
			const Float64 height = Divisor(internal.textureValues[1], name, "tile height");
			const Float64 g = parameters->scale;
			tag->SetParameter(DescID(TEXTURETAG_TILESX), GeData(sU * width));
			tag->SetParameter(DescID(TEXTURETAG_TILESY), GeData(sV * height));
			const Vector scale = tag->GetScale();
			tag->SetScale(Vector(scale.x / (sU * width * g), scale.y / (sU * width * g), scale.z / (sV * height * g)));
			const Float64 angle = std::isfinite(internal.textureAngle) ? internal.textureAngle : 0.0;
			tag->SetRot(Vector(0.0, 0.0, -angle));
		}
	}
	else if (mode == 3 && fromLibrary && info->sizeComplete)
	{
		const Vector scale = tag->GetScale();
		const String& name = loader->shaders[shaderIndex].name;
		tag->SetParameter(DescID(TEXTURETAG_TILESX), GeData(info->horSize / Divisor(scale.x, name, "tag scale")));
		tag->SetParameter(DescID(TEXTURETAG_TILESY), GeData(info->verSize / Divisor(scale.z, name, "tag scale")));
		tag->SetRot(Vector(0.0, 0.0, info->angle));
	}
	tag->SetParameter(DescID(TEXTURETAG_PROJECTION), GeData(parameters->textureProjection));

	InsertTagLast(op, owned.release());
	EventAdd();
	return 0;
}
