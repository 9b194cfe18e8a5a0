// Instance tree dialog (headless stand-in): takes its answer from the host's script queue and
// marks the definitions as confirming the tree does.
//
// Script keys (world container KIRVO_DIALOG_SCRIPT_WORLD_ID, apart from the presets):
//   3 Int32   0 no definition, 1 every definition as instances, 2 every definition as objects;
//             missing: the marks the table preset (an update), else every definition as instances
//   4 String  marks by name, "name=i,name=o,name=k" (instances, objects, instances kept unchanged);
//             named definitions take these marks over the choice of key 3
#pragma once

#include "c4d.h"
#include "c4d_gui.h"

class Memory;

enum : Int32
{
	// The hidden import command's id: a world container nothing else keeps.
	KIRVO_DIALOG_SCRIPT_WORLD_ID = 1027289,
	DIALOG_SCRIPT_INSTANCES = 3,
	DIALOG_SCRIPT_INSTANCE_MARKS = 4,
};

class cDlgInstance : public GeModalDialog
{
public:
	explicit cDlgInstance(Memory* memory);

	Bool Command(Int32 id, const BaseContainer& msg) override;

	Memory* memory;
};
