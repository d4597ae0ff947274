// Cuts length-prefixed frames off a TCP byte stream: a signed 32-bit
// little-endian length N, then N bytes. A length of 0 or below is consumed and
// ignored. Each frame is copied once: straight from the chunk when it lies
// whole there, else gathered in the pending buffer, which then becomes the
// frame itself. Between frames no buffer is held.
//
// The pending buffer grows with the bytes received (doubling, never past the
// announced length), not from the announced length at once. With a budget,
// every growth of its capacity is taken from the budget first and the whole
// capacity is given back when the frame completes, on Reset and on
// destruction; a growth the budget refuses fails the Feed.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "AppCore/ByteIO.h"
#include "net/FrameBudget.h"

// A pending length at or above this ends the connection.
constexpr int32_t kFrameLimit = 104857600;

class TFrameCutter {
public:
    // The first capacity of a pending buffer (or the announced length, if smaller).
    static constexpr size_t kFirstGather = 65536;

    TFrameCutter() = default;
    ~TFrameCutter() { Reset(); }
    TFrameCutter(const TFrameCutter&) = delete;
    TFrameCutter& operator=(const TFrameCutter&) = delete;

    // The budget pending buffers are taken from; set while nothing is buffered.
    void SetBudget(std::shared_ptr<TFrameBudget> ABudget) {
        Reset();
        FBudget = std::move(ABudget);
    }

    const std::shared_ptr<TFrameBudget>& Budget() const { return FBudget; }

    // Feeds one received chunk. `onFrame(TBytes frame)` is called for every
    // complete frame in stream order and answers whether cutting goes on; false
    // drops everything buffered and the rest of the chunk. Answers false when
    // the budget refused the bytes of a pending frame: the frames before it
    // were handed on, everything buffered is dropped.
    template <class OnFrame>
    bool Feed(TByteView chunk, OnFrame&& onFrame) {
        const uint8_t* p = chunk.data();
        size_t left = chunk.size();
        if (left == 0) return true;
        // Finish a part-received length.
        if (FLengthHave > 0) {
            const size_t take = Min(4 - FLengthHave, left);
            std::memcpy(FLength + FLengthHave, p, take);
            FLengthHave += take;
            p += take;
            left -= take;
            if (FLengthHave < 4) return true;
            FLengthHave = 0;
            FDataSize = ReadLength(FLength);
        }
        // Finish a part-received frame.
        if (!FData.empty()) {
            const size_t take = Min(static_cast<size_t>(FDataSize) - FData.size(), left);
            if (!Gather(p, take)) return Refuse();
            p += take;
            left -= take;
            if (FData.size() < static_cast<size_t>(FDataSize)) return true;
            TBytes frame = TakeGathered();
            if (!onFrame(std::move(frame))) return Drop();
        }
        // The rest of the chunk, in place.
        for (;;) {
            if (FDataSize < 1) {
                if (left < 4) break;
                FDataSize = ReadLength(p);
                p += 4;
                left -= 4;
                continue;
            }
            if (left < static_cast<size_t>(FDataSize)) break;
            TBytes frame(p, p + FDataSize);
            p += FDataSize;
            left -= static_cast<size_t>(FDataSize);
            FDataSize = 0;
            if (!onFrame(std::move(frame))) return Drop();
        }
        if (left == 0) return true;
        // Keep the rest: a partial length, or the start of a frame.
        if (FDataSize < 1) {
            std::memcpy(FLength, p, left);
            FLengthHave = left;
            return true;
        }
        return Gather(p, left) ? true : Refuse();
    }

    // The announced length of the frame being gathered (0: none).
    int32_t PendingSize() const { return FDataSize; }
    // Bytes received and kept: of a part-received length or frame.
    size_t BufferedBytes() const { return FData.size() + FLengthHave; }
    // Capacity of the pending buffer: what it holds of memory and of the budget.
    size_t HeldBytes() const { return FCharged; }
    // Forgets every buffered byte and the pending length, freeing the buffer
    // and giving its bytes back to the budget.
    void Reset() {
        FData = TBytes();
        Release();
        FDataSize = 0;
        FLengthHave = 0;
    }

private:
    static size_t Min(size_t a, size_t b) { return a < b ? a : b; }
    static size_t Max(size_t a, size_t b) { return a > b ? a : b; }
    static int32_t ReadLength(const uint8_t* p) { return ByteReader(TByteView(p, 4)).Read<int32_t>(); }

    bool Drop() {
        Reset();
        return true;
    }
    bool Refuse() {
        Reset();
        return false;
    }

    // Appends bytes of the pending frame. Growth doubles the capacity (at
    // least kFirstGather, at most the announced length); when the budget
    // refuses that, it grows to what these bytes need. False when the budget
    // refuses that too.
    bool Gather(const uint8_t* p, size_t n) {
        const size_t need = FData.size() + n;
        if (need > FCharged) {
            const size_t frame = static_cast<size_t>(FDataSize);
            const size_t roomy = Min(frame, Max(need, Max(FCharged * 2, kFirstGather)));
            if (!Charge(roomy) && (roomy == need || !Charge(need))) return false;
        }
        FData.insert(FData.end(), p, p + n);
        return true;
    }
    // Grows the pending buffer's capacity to ACapacity, taking the growth
    // from the budget first.
    bool Charge(size_t ACapacity) {
        const size_t growth = ACapacity - FCharged;
        if (FBudget && !FBudget->Take(growth)) return false;
        try {
            FData.reserve(ACapacity);
        } catch (...) {
            if (FBudget) FBudget->Give(growth);
            throw;
        }
        FCharged = ACapacity;
        return true;
    }
    // The gathered frame, handed over; its bytes go back to the budget.
    TBytes TakeGathered() {
        TBytes frame = std::move(FData);
        FData = TBytes();
        FDataSize = 0;
        Release();
        if (FBudget) FBudget->Refusals.Admitted();
        return frame;
    }
    void Release() {
        if (FBudget && FCharged > 0) FBudget->Give(FCharged);
        FCharged = 0;
    }

    // Bytes of the frame being gathered; capacity FCharged.
    TBytes FData;
    // Capacity reserved for FData, and taken from the budget when there is one.
    size_t FCharged = 0;
    // Length of the frame being received; 0 or below: none pending.
    int32_t FDataSize = 0;
    // FLength[0, FLengthHave) holds a part-received length.
    uint8_t FLength[4] = {};
    size_t FLengthHave = 0;
    std::shared_ptr<TFrameBudget> FBudget;
};
