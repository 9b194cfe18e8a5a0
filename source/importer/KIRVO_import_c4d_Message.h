// The message plug-in that turns the loader's core message into a plug-in message.
#pragma once

#include "c4d.h"

class cMessage : public MessageData
{
public:
	Int32 GetTimer() override;
	Bool CoreMessage(Int32 id, const BaseContainer& bc) override;
	Bool OnCoreMessage(Int32 id, const BaseContainer& bc);
};

Bool RegisterReceiveMessage();
