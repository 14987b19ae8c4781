#pragma once
// Writing XML nodes to C streams.

#include <cstdio>

#include "framework/xml/veld_node.h"

namespace Veld {

// Two blanks per level; the number of characters written.
int write_spaces(FILE* stream, int level);

// Writes `node` at level 0; -1 for a null node or stream, else 0.
int write_node(const XML_Node_Base* node, FILE* stream);

}  // namespace Veld
