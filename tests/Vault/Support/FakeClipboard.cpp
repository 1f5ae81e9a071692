/*
 * Each call sets the text and both flags together; only putConcealedText marks the copy as
 * concealed and as ours.
 */
#include "FakeClipboard.h"

namespace drovane::test {

void FakeClipboard::putConcealedText(const QString& copied) {
    text = copied;
    concealed = true;
    ours_ = true;
}

void FakeClipboard::clear() {
    text.clear();
    concealed = false;
    ours_ = false;
}

void FakeClipboard::copyFromElsewhere(const QString& copied) {
    text = copied;
    concealed = false;
    ours_ = false;
}

}  // namespace drovane::test
