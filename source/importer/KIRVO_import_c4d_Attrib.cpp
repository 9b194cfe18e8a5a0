#include "KIRVO_import_c4d_Attrib.h"

#include <new>
#include <string>
#include <vector>

#include "c4d_polygonobject.h"
#include "KIRVO_import_c4d_Cleaner.h"
#include "KIRVO_import_c4d_Ids.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_SceneLib.h"
#include "KIRVO_import_c4d_Util.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"
#include "mirc4d_Util.h"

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
		return KIRVO_RUN_NO_MEMORY;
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
