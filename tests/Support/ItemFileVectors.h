#pragma once
// An item file's version vector as other programs leave it: cut off (a program that knows no vector wrote the file) or
// damaged (a flipped byte in its box, which leaves the item readable and the vector gone).

#include "Bytes.h"

namespace drovane::test {

// `file` ending after its record of earlier copies. Throws std::runtime_error for a file that carries no vector.
Bytes withoutVersionVector(ByteView file);
// `file` with one byte inside its vector's sealed box flipped. Throws as withoutVersionVector.
Bytes withVersionVectorDamaged(ByteView file);

}  // namespace drovane::test
