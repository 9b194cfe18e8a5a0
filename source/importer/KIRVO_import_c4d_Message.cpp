/*
 * Receives core messages and, for ID_MESSAGE_PLUGIN, sends MSG_KIRVO_FREE_LOAD_DOCUMENT as a
 * plug-in message. CoreMessage runs the handler inside Guarded.
 */
#include "KIRVO_import_c4d_Message.h"

#include "KIRVO_import_c4d_Main.h"

// Returning 0 asks the host for no timer messages.
Int32 cMessage::GetTimer()
{
	return 0;
}

Bool cMessage::CoreMessage(Int32 id, const BaseContainer& bc)
{
	return Guarded(true, [&]() -> Bool {
		return OnCoreMessage(id, bc);
	});
}

Bool cMessage::OnCoreMessage(Int32 id, const BaseContainer&)
{
	if (id == ID_MESSAGE_PLUGIN)
		GePluginMessage(MSG_KIRVO_FREE_LOAD_DOCUMENT, nullptr);
	return true;
}

Bool RegisterReceiveMessage()
{
	cMessage* data = AllocPluginData<cMessage>();
	return RegisterMessagePlugin(ID_MESSAGE_PLUGIN, String(), KIRVO_FLAG_MESSAGE, data);
}
