#include "SequencePanel.h"

#include "../sequence/Sequence.h"

SequencePanel::SequencePanel (celvane::Sequence& model) : sequence (model)
{
    setName ("Steps");
}

// Inert until the panel is built.
void SequencePanel::refresh() {}
