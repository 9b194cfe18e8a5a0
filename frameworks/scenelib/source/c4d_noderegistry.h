// The registration points of the document model: which class a list head makes for a node chunk,
// which plug-in data a plug-in type gets, and the one-time registration of every unit's classes,
// custom data types, link operations and bitmap services.
//
// A unit registers its classes with one record at namespace scope:
//
//   namespace { void RegisterMaterials() { RegisterNodeClass(kFamilyMaterial, 5703, &NewMaterial); }
//               const ModelRegistration kMaterials(&RegisterMaterials); }
//
// The record only links itself into a list while the library starts (no allocation, no order
// between units); the registration functions run once, at the first lookup of any registry (a node
// or data allocation, a custom type, the link or bitmap operations). Every object file of the
// scene document library is linked whole (an object library), so no record is dropped.
#pragma once

#include "c4d_types.h"

namespace scenelib {

class GeListNode;
class NodeData;
class BaseList2D;

// Families of node classes: the list heads and readers that make nodes by type id.
enum NodeFamily : Int32 {
  kFamilyObject = 5155,           // RootObject (objects, camera 5103, override groups 431000075)
  kFamilyTag = 5694,              // RootTag (an object's tags)
  kFamilyMaterial = 5702,         // RootMaterial, BaseMaterial::Allocate (5703, 5705, ...)
  kFamilyShader = 5707,           // RootShader (every shader chunk 5707)
  kFamilyTrack = 5350,            // RootCTrack (5350, 5353)
  kFamilyLayer = 100004801,       // RootLayer
  kFamilyRenderData = 110304,     // RootRenderData
  kFamilyViewPanel = 110306,      // RootViewPanel
  kFamilyBaseDraw = 110305,       // RootBaseDraw (views)
  kFamilySceneHook = 110065,      // RootSceneHook
  kFamilyVideoPost = 110066,      // RootVideoPost
  kFamilyMultipass = 300001048,   // RootMultipass
  kFamilyOverride = 431000051,    // take overrides in plug-in node lists
};

// Families of node data.
enum NodeDataFamily : Int32 {
  kDataPlugin = 1,        // CreatePluginNodeData: plug-in nodes, takes, settings
  kDataShaderPlugin = 2,  // AllocateShaderPluginData: a shader's plug-in data by shader type
  kDataSceneHook = 3,     // CreateSceneHookData: a scene hook's data by hook id
  kDataMaterialPlugin = 4,  // a plug-in material's data by material type
  kDataObject = 5,        // an object's data by object type
};

// The type id of a family's fallback class: made for a type that has no class of its own.
constexpr Int32 kAnyType = 0;

// Makes a new node of the type (its constructor's defaults), or null when memory is exhausted.
using NodeAllocator = GeListNode* (*)(Int32 type);
// Makes new, uninitialised data for the owner and type, or null when memory is exhausted.
using NodeDataAllocator = NodeData* (*)(BaseList2D* owner, Int32 type);

// False when the registry is full or the arguments are missing; a second registration of the
// same family and type replaces the first.
Bool RegisterNodeClass(Int32 family, Int32 type, NodeAllocator allocate);
Bool RegisterNodeData(Int32 family, Int32 type, NodeDataAllocator allocate);

// Whether the family has a class for the type (or a fallback class).
Bool HasNodeClass(Int32 family, Int32 type);
// A new node of the type's class, else of the family's fallback class; null when neither is
// registered or memory is exhausted. The node is detached and has no document.
GeListNode* AllocateRegisteredNode(Int32 family, Int32 type);
// New data of the type; `known` tells a registered type (null then means no memory) from an
// unknown one (null, known false).
NodeData* CreateRegisteredNodeData(Int32 family, BaseList2D* owner, Int32 type, Bool* known);

// A unit's registration record (see above).
class ModelRegistration {
 public:
  explicit ModelRegistration(void (*registerUnit)());
  ModelRegistration(const ModelRegistration&) = delete;
  ModelRegistration& operator=(const ModelRegistration&) = delete;

 private:
  friend void EnsureModelRegistered();
  void (*registerUnit_)();
  const ModelRegistration* next_;
};

// Runs the core's and every unit's registration functions once; later calls do nothing.
void EnsureModelRegistered();

}  // namespace scenelib
