#include "KIRVO_import_c4d_Attrib.h"

#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Main.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "mirc4d_String.h"

Bool HasTag(const BaseObject* op, Int32 type)
{
	return op && op->GetTag(type) != nullptr;
}

Attrib::Attrib(Loader* aLoader, Parameters* aParameters) : loader(aLoader), parameters(aParameters)
{
}

Attrib::~Attrib() = default;

BaseObject* Attrib::FindChildNull(const String& name, BaseObject* parent) const
{
	BaseObject* child = nullptr;
	if (parent)
		child = parent->GetDown();
	else if (parameters && parameters->document)
		child = parameters->document->GetFirstObject();
	for (; child; child = child->GetNext())
	{
		if (child->GetType() == Onull && IsSameString(child->GetName(), name))
			return child;
	}
	return nullptr;
}

BaseObject* Attrib::CreateObject(const String& name, BaseObject* parent, Int32 type, Bool tagNew)
{
	BaseDocument* doc = parameters->document;
	if (!doc)
		return nullptr;
	BaseObject* op = BaseObject::Alloc(type);
	if (!op)
		return nullptr;
	op->SetName(name);
	doc->InsertObject(op, parent, nullptr);
	EventAdd();
	if (tagNew && !op->MakeTag(ID_NEWNULL_TAG))
		return nullptr;
	return op;
}

BaseObject* Attrib::FindOrCreateNull(const String& name, BaseObject* parent)
{
	if (parameters->runMode == 2 || parameters->instancePass)
	{
		if (BaseObject* found = FindChildNull(name, parent))
			return found;
	}
	return CreateObject(name, parent, Onull, true);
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
		BaseObject* child = parent ? parent->GetDown() : (parameters->document ? parameters->document->GetFirstObject() : nullptr);
		for (; child; child = child->GetNext())
		{
			if (child->GetType() == type && IsSameString(child->GetName(), name))
				return child;
		}
	}
	return CreateObject(name, parent, type, tagNew);
}

BaseObject* Attrib::FindOrCreatePlacedNull(const String& name, BaseObject* parent, const Float64 position[3])
{
	BaseObject* op = parameters->runMode == 2 ? FindChildNull(name, parent) : nullptr;
	if (!op)
		op = CreateObject(name, parent, Onull, false);
	if (!op)
		return nullptr;
	Vector pos(position[0], position[1], position[2]);
	if (parameters->centreOffset)
		pos -= Vector(loader->sceneCentre.x, loader->sceneCentre.y, loader->sceneCentre.z);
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

Int32 Attrib::AssignLayer(BaseObject* op, const String& layerName)
{
	BaseDocument* doc = parameters->document;
	GeListHead* root = doc ? doc->GetLayerObjectRoot() : nullptr;
	if (!root)
		return ATTRIB_NO_LAYER_LIST;
	LayerObject* layer = static_cast<LayerObject*>(root->GetFirst());
	for (; layer; layer = layer->GetNext())
	{
		if (IsSameString(layer->GetName(), layerName))
			break;
	}
	if (!layer)
	{
		layer = LayerObject::Alloc();
		if (!layer)
			return ATTRIB_LAYER_NOT_MADE;
		layer->SetName(layerName);
		root->InsertFirst(layer);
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
	if (op && !HasTag(op, ID_UPDATE_TAG))
		op->MakeTag(ID_UPDATE_TAG);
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

Int32 Attrib::PrepareMaterials()
{
	// Materials come with their own builder; until then every run uses plain colour materials.
	materialMode = 1;
	return 0;
}

Int32 Attrib::AssignMaterial(BaseObject*, Int32)
{
	return 0;
}
