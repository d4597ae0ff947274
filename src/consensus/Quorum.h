// The default orator's table of which validator has answered which of the six
// steps of an iteration. No lock: the engine guards it with its own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct TVInf {
    uint64_t ID = 0;
    // Steps 1 to 6 at indexes 0 to 5: 0 not answered, 1 answered, 2 settled
    // because the validator disconnected.
    std::array<uint8_t, 6> Step{};

    void Clear() { *this = {}; }
    friend bool operator==(const TVInf&, const TVInf&) = default;
};

struct TQuorumList {
    uint64_t IDMainNode = 0;
    int32_t IDIter = 0;
    int32_t CurrentStep = 0;
    double LastTmCheck = 0;  // kept across Clear; set by the engine
    std::vector<TVInf> Quorum;

    void Init(uint64_t AIDMainNode, int32_t AIDIter, int32_t ACurrentStep);
    void Add(const TVInf& AValInf);
    // Step AIDStep of every row of AID := AState. A step outside 1 to 6
    // changes nothing.
    void SetIDStep(int32_t AIDStep, uint64_t AID, uint8_t AState);
    // Step 0: true. Steps 1 to 6: at least one row and every row non-zero at
    // that step. Any other step: false.
    bool CheckStep(int32_t AIDStep) const;
    void Clear();
};
