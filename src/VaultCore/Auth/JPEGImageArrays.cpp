#include "Auth/JPEGImageArrays.h"

#include <jerror.h>

#include <new>

#include "Platform/PageBlock.h"

namespace drovane::ImageReader::detail {

namespace {

// libjpeg's SIMD code loads rows with aligned instructions: every row starts at such a boundary, as libjpeg's own
// arrays' rows do (it rounds them to twice its ALIGN_SIZE).
constexpr size_t rowAlignment = 64;

constexpr size_t alignedUp(size_t bytes) { return (bytes + rowAlignment - 1) / rowAlignment * rowAlignment; }

}  // namespace

// One array: its row pointers and then its rows, in one block. The rows written so far are those before
// firstUndefinedRow, as libjpeg counts them; a read past them sees zeros (pre-zeroed arrays) or is refused.
struct JPEGImageArrays::Array {
    bool preZero = false;
    JDIMENSION rows = 0;
    size_t rowBytes = 0;
    JDIMENSION mostRowsAtOnce = 0;
    JDIMENSION firstUndefinedRow = 0;
    PageBlock memory;
    void** rowPointers = nullptr;  // null until the arrays are realised
};

// libjpeg's callbacks. Errors go through libjpeg's error handler, which jumps out of them (ERREXIT): nothing here
// holds an object with a destructor across a call that may jump.
struct JPEGArrayHooks {
    using Array = JPEGImageArrays::Array;

    static Array* request(j_common_ptr info, int pool, boolean preZero, JDIMENSION elements, size_t elementBytes,
                          JDIMENSION rows, JDIMENSION mostRowsAtOnce) {
        if (pool != JPOOL_IMAGE) ERREXIT1(info, JERR_BAD_POOL_ID, pool);
        JPEGImageArrays& arrays = ofDecompression(info);
        if (arrays.arrays_.size() == arrays.arrays_.capacity()) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
        auto* array = new (std::nothrow) Array;
        if (!array) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
        array->preZero = preZero;
        array->rows = rows;
        array->rowBytes = alignedUp(size_t(elements) * elementBytes);
        array->mostRowsAtOnce = mostRowsAtOnce;
        arrays.arrays_.emplace_back(array);  // within the capacity reserved: never throws
        return array;
    }

    static jvirt_sarray_ptr requestSamples(j_common_ptr info, int pool, boolean preZero, JDIMENSION samples,
                                           JDIMENSION rows, JDIMENSION mostRowsAtOnce) {
        return reinterpret_cast<jvirt_sarray_ptr>(
            request(info, pool, preZero, samples, sizeof(JSAMPLE), rows, mostRowsAtOnce));
    }

    static jvirt_barray_ptr requestBlocks(j_common_ptr info, int pool, boolean preZero, JDIMENSION blocks,
                                          JDIMENSION rows, JDIMENSION mostRowsAtOnce) {
        return reinterpret_cast<jvirt_barray_ptr>(
            request(info, pool, preZero, blocks, sizeof(JBLOCK), rows, mostRowsAtOnce));
    }

    // Maps every array not yet mapped, once their total fits within max_memory_to_use.
    static void realize(j_common_ptr info) {
        JPEGImageArrays& arrays = ofDecompression(info);
        const size_t limit = info->mem->max_memory_to_use > 0 ? size_t(info->mem->max_memory_to_use) : SIZE_MAX;
        size_t total = 0;
        for (const auto& array : arrays.arrays_) {
            size_t rowsBytes = 0;
            if (__builtin_mul_overflow(size_t(array->rows), array->rowBytes, &rowsBytes) ||
                __builtin_add_overflow(total, rowsBytes + alignedUp(size_t(array->rows) * sizeof(void*)), &total) ||
                total > limit)
                ERREXIT1(info, JERR_OUT_OF_MEMORY, 1);
        }
        for (const auto& array : arrays.arrays_) {
            if (array->rowPointers) continue;
            const size_t pointerBytes = alignedUp(size_t(array->rows) * sizeof(void*));
            array->memory = PageBlock::map(pointerBytes + size_t(array->rows) * array->rowBytes);
            if (array->memory.empty()) ERREXIT1(info, JERR_OUT_OF_MEMORY, 2);
            array->memory.use(pointerBytes);
            array->rowPointers = reinterpret_cast<void**>(array->memory.data());
            uint8_t* row = array->memory.data() + pointerBytes;
            for (JDIMENSION y = 0; y < array->rows; ++y, row += array->rowBytes) array->rowPointers[y] = row;
        }
        arrays.realize_(info);
    }

    // libjpeg's own checks: no access past the array or wider than asked for; a writer may not skip rows; a reader
    // may read rows not yet written only of a pre-zeroed array (the pages are zero until written).
    static void** access(j_common_ptr info, Array* array, JDIMENSION start, JDIMENSION count, boolean writable) {
        const JDIMENSION end = start + count;
        if (end < start || end > array->rows || count > array->mostRowsAtOnce || !array->rowPointers)
            ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
        if (count == 0) return array->rowPointers + start;
        if (array->firstUndefinedRow < end) {
            if (array->firstUndefinedRow < start && writable) ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
            if (!array->preZero && !writable) ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
            if (writable) array->firstUndefinedRow = end;
        }
        // Whatever the caller writes into the rows it was given is wiped later.
        array->memory.use(size_t(static_cast<uint8_t*>(array->rowPointers[end - 1]) - array->memory.data()) +
                          array->rowBytes);
        return array->rowPointers + start;
    }

    static JSAMPARRAY accessSamples(j_common_ptr info, jvirt_sarray_ptr array, JDIMENSION start, JDIMENSION count,
                                    boolean writable) {
        return reinterpret_cast<JSAMPARRAY>(access(info, reinterpret_cast<Array*>(array), start, count, writable));
    }

    static JBLOCKARRAY accessBlocks(j_common_ptr info, jvirt_barray_ptr array, JDIMENSION start, JDIMENSION count,
                                    boolean writable) {
        return reinterpret_cast<JBLOCKARRAY>(access(info, reinterpret_cast<Array*>(array), start, count, writable));
    }

    static void freePool(j_common_ptr info, int pool) {
        JPEGImageArrays& arrays = ofDecompression(info);
        if (pool == JPOOL_IMAGE) arrays.arrays_.clear();
        arrays.freePool_(info, pool);
    }

    static void selfDestruct(j_common_ptr info) {
        JPEGImageArrays& arrays = ofDecompression(info);
        arrays.arrays_.clear();
        arrays.selfDestruct_(info);
    }
};

JPEGImageArrays::JPEGImageArrays() = default;
JPEGImageArrays::~JPEGImageArrays() = default;

void JPEGImageArrays::takeOver(j_common_ptr info) {
    // A decompression asks for one coefficient array per component (at most MAX_COMPONENTS) and a few sample arrays
    // at most; reserved here, so that asking never allocates inside libjpeg's call.
    arrays_.reserve(2 * MAX_COMPONENTS);
    jpeg_memory_mgr& memory = *info->mem;
    realize_ = memory.realize_virt_arrays;
    freePool_ = memory.free_pool;
    selfDestruct_ = memory.self_destruct;
    memory.request_virt_sarray = &JPEGArrayHooks::requestSamples;
    memory.request_virt_barray = &JPEGArrayHooks::requestBlocks;
    memory.realize_virt_arrays = &JPEGArrayHooks::realize;
    memory.access_virt_sarray = &JPEGArrayHooks::accessSamples;
    memory.access_virt_barray = &JPEGArrayHooks::accessBlocks;
    memory.free_pool = &JPEGArrayHooks::freePool;
    memory.self_destruct = &JPEGArrayHooks::selfDestruct;
}

}  // namespace drovane::ImageReader::detail
