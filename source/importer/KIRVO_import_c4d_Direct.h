// Scene loader for File > Open: hands the file over to the hidden import command.
#pragma once

#include "c4d.h"

class cDirectMethod : public SceneLoaderData
{
public:
	static NodeData* Alloc();

	Bool Identify(BaseSceneLoader* node, const Filename& name, UChar* probe, Int32 size) override;
	Int32 Load(BaseSceneLoader* node, const Filename& name, BaseDocument* doc, Int32 filterflags, String* error,
			   BaseThread* bt) override;

	static Bool RecognizeFile(const Filename& name, const UChar* probe, Int32 size);
};

// Plug-in message 1027289: the hidden import on the document of the last load.
Bool RunHiddenImportOnLoadedDocument();
// Plug-in message 1054062: closes the document that the host created for the last load.
Bool FreeLoadDocument();

Bool RegisterLoaderDirect();
