#pragma once

#include "media/rtfcodec.h"

class QTextDocument;

namespace rtfdocument {

/// Fills `target` with the document: runs become character formats, list items a bullet
/// list, alignments block alignments.
void toTextDocument(const RtfDocument& document, QTextDocument& target);
/// The rich text of `source` in the subset memos keep.
RtfDocument fromTextDocument(const QTextDocument& source);

} // namespace rtfdocument
