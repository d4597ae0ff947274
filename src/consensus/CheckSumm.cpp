/*
 * Folds a payload into two byte sums that wrap modulo 256: the bytes FF 02 03 04 give 0x0107.
 */
#include "consensus/CheckSumm.h"

#include "AppCore/Types.h"

void TCheckSumm::SetCheckSumm(TByteView AData) {
    uint8_t head = 0, tail = 0;
    for (size_t i = 0; i < AData.size(); ++i) {
        if (i < 2)
            head = static_cast<uint8_t>(head + AData[i]);
        else
            tail = static_cast<uint8_t>(tail + AData[i]);
    }
    Data = {head, tail};
}

std::string TCheckSumm::ToString() const { return "0x" + BytesToHex(Data); }
