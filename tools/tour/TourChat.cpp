/*
 * Points the game's ChatModel, taken from the module's injector, at a port on this machine.
 */
#include "engine/app/Context.h"
#include "mygame/GameModule.h"
#include "mygame/GameModuleContext.h"
#include "mygame/model/chat/ChatModel.h"

void pointChatAt(mygame::GameModule& module, int port) {
    module.context()->injector()->get<mygame::ChatModel>()->setServer("127.0.0.1", port);
}
