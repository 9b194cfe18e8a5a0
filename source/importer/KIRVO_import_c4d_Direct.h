// Scene loader for File > Open: hands the file over to the hidden import command.
#pragma once

#include "c4d.h"

// Keys of world container 1027287 (documents as handles).
enum : Int32
{
	DIRECT_FILE_NAME = 1000,
	DIRECT_ACTIVE_DOCUMENT = 1001,
	DIRECT_LOAD_DOCUMENT = 1002,
	DIRECT_MERGE = 1003,
};

class cDirectMethod : public SceneLoaderData
{
public:
	static NodeData* Alloc();

	Bool Identify(BaseSceneLoader* node, const Filename& name, UChar* probe, Int32 size) override;
	Int32 Load(BaseSceneLoader* node, const Filename& name, BaseDocument* doc, Int32 filterflags, String* error,
			   BaseThread* bt) override;

	static Bool RecognizeFile(const Filename& name, const UChar* probe, Int32 size);
	static Int32 LoadFile(const Filename& name, BaseDocument* doc, Int32 filterflags);
};

// The job run on the main thread for one load (the load document as its handle).
void ImportJobBody(Int64 loadDocument);
// The document to import into, or nullptr; may close the load document and activate another.
BaseDocument* ResolveLoadTargetDocument(Bool freeLoadDocument);
// True when the document handle belongs to one of the host's open documents.
Bool IsDocumentListed(Int64 handle);
// Plug-in message 1054062: closes the document that the host created for the last load.
Bool FreeLoadDocument();
// Plug-in message 1027289: the hidden import on the document of the last load.
Bool RunHiddenImportOnLoadedDocument();

Bool RegisterLoaderDirect();
