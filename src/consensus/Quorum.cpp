/*
 * Holds the answer table of one iteration: Init empties it and sets its header, Add appends rows,
 * SetIDStep marks them and CheckStep tests whether a step is complete.
 */
#include "consensus/Quorum.h"

#include <algorithm>
#include <stdexcept>
#include <string>

void TQuorumList::Init(uint64_t AIDMainNode, int32_t AIDIter, int32_t ACurrentStep) {
    Clear();
    IDMainNode = AIDMainNode;
    IDIter = AIDIter;
    CurrentStep = ACurrentStep;
}

void TQuorumList::Add(const TVInf& AValInf) {
    try {
        Quorum.push_back(AValInf);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("TQuorumList.Add ERROR: ") + e.what());
    }
}

void TQuorumList::SetIDStep(int32_t AIDStep, uint64_t AID, uint8_t AState) {
    if (AIDStep < 1 || AIDStep > 6) return;
    // The loop runs on after a match because Add accepts duplicate ids; an id without a row
    // changes nothing.
    for (TVInf& row : Quorum)
        if (row.ID == AID) row.Step[static_cast<size_t>(AIDStep - 1)] = AState;
}

bool TQuorumList::CheckStep(int32_t AIDStep) const {
    if (AIDStep == 0) return true;
    // std::all_of is true for an empty range, so without the empty test a table with no rows would
    // pass.
    if (AIDStep < 1 || AIDStep > 6 || Quorum.empty()) return false;
    const size_t at = static_cast<size_t>(AIDStep - 1);
    return std::all_of(Quorum.begin(), Quorum.end(), [at](const TVInf& row) { return row.Step[at] != 0; });
}

void TQuorumList::Clear() {
    IDMainNode = 0;
    IDIter = 0;
    CurrentStep = 0;
    Quorum.clear();
}
