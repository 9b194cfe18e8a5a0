// The Kirvo tag: marks an import's root and keeps that import's settings.
#pragma once

#include "c4d.h"
#include "c4d_basetag.h"

class Parameters;
struct Scene;

// Writes the defaults of a fresh Kirvo tag into its container.
void WriteKirvoTagDefaults(BaseContainer& bc);

class cTagKirvoPlugin : public TagData
{
public:
	static NodeData* Alloc();

	Bool Init(GeListNode* node) override;
	Bool GetDDescription(GeListNode* node, Description* description, Int32& flags) override;
	Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& data, Int32 flags,
					  const BaseContainer* itemdesc) override;
	// Fills the description elements 30002 and 30003 with the plug-in's fixed texts.
	static Bool FillDescription(Description* description, Int32& flags);
	// Writes the run's settings, file identity and scene centre into the tag's container.
	static Bool StoreSettings(BaseTag* tag, const Parameters* parameters, const Scene* scene);
	// Keeps the material mode that made an import's materials, for its later updates.
	static void StoreMaterialMode(BaseTag* tag, Int32 materialMode);
	// The material mode an earlier import kept in its tag; 0 when it kept none.
	static Int32 LoadMaterialMode(const BaseTag* tag);
	// Reads an earlier import's settings back (not the file identity texts).
	static Bool LoadSettings(BaseTag* tag, Parameters* parameters);
};

Bool RegisterKirvoTag();
