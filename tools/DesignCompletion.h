// The words the host's commands complete at a terminal: object paths, component and class
// names, property names and a property's drop-down values.
#pragma once

#include <vector>

#include "DesignContext.h"

namespace kav {

std::vector<String> ObjectWords(TDesignContext& context, const String& typed);
std::vector<String> ComponentWords(TDesignContext& context);
std::vector<String> ClassWords(TDesignContext& context);
// The properties of the objects (the first one's, in its order); none when they are not found.
std::vector<String> PropertyWords(TDesignContext& context, const std::vector<String>& paths);
// The drop-down of a property of the objects; none without one.
std::vector<String> ValueWords(TDesignContext& context, const std::vector<String>& paths,
                               const String& property);

}  // namespace kav
