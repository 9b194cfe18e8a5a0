#include "KIRVO_import_c4d_DlgInstance.h"

#include "KIRVO_import_c4d_Memory.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "mirc4d_String.h"

cDlgInstance::cDlgInstance(Memory* aMemory) : memory(aMemory)
{
	SetTitle(String("Kirvo Instances"));
}

Bool cDlgInstance::Command(Int32 id, const BaseContainer&)
{
	if (id != IDC_OK)
		return true;
	Int32 choice = -1;
	String marks;
	if (const BaseContainer* script = GetWorldPluginData(KIRVO_DIALOG_SCRIPT_WORLD_ID))
	{
		if (script->GetDataPointer(DIALOG_SCRIPT_INSTANCES))
			choice = script->GetInt32(DIALOG_SCRIPT_INSTANCES);
		marks = script->GetString(DIALOG_SCRIPT_INSTANCE_MARKS);
	}
	Bool anyPreset = false;
	for (const InstanceDefinition& d : memory->definitions)
		anyPreset = anyPreset || d.asObjects || d.asInstances;
	if (choice < 0 && !anyPreset)
		choice = 1;
	for (InstanceDefinition& d : memory->definitions)
	{
		if (choice >= 0)
		{
			d.asInstances = choice == 1;
			d.asObjects = choice == 2;
			d.keepUnchanged = false;
		}
	}
	if (marks.IsPopulated())
	{
		const PtrArray<String> items = SplitString(marks, String(","));
		for (Int32 i = 0; i < items.count; ++i)
		{
			const String& item = *items.items[i];
			Int32 eq = 0;
			if (!item.FindLast(U'=', &eq))
				continue;
			const String name = item.Left(eq);
			const String mark = item.SubStr(eq + 1, item.GetLength() - eq - 1);
			for (InstanceDefinition& d : memory->definitions)
			{
				if (!IsSameString(d.name, name))
					continue;
				d.asInstances = mark == String("i") || mark == String("k");
				d.asObjects = mark == String("o");
				d.keepUnchanged = mark == String("k");
			}
		}
	}
	memory->chosenCount = 0;
	for (const InstanceDefinition& d : memory->definitions)
		memory->chosenCount += (d.asObjects || d.asInstances) ? 1 : 0;
	return true;
}
