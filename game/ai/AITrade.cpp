// Resource trading of the computer player.
#include "CompPlayer.h"

int CCompPlayer::SellResources(int /*nReserveSplit*/, int /*nReserveWhole*/) { return 1; }

int CCompPlayer::BuyResources() { return 0; }
