// Kirvo host layer: the whole-tree checker of a document after an import (for the host program and
// the tests, not for the plug-in).
//
// CheckDocument walks every object, tag and material of the document and answers one line per
// fault ("<object path>: <fault>"; the path joins names with "/"); an empty answer is a sound tree:
// - every top-level object is an import root (carries the Kirvo tag 1027290);
// - no object carries the run's marker tag 1028593;
// - every polygon object has a UVW tag with as many UVW polygons as polygons (unless uvwOptional,
//   or the import was told to make none), every normal tag as many entries as polygons, and every
//   corner index lies inside the points;
// - no value is NaN or infinite: placements, points, UVW and normal vectors, every Float and Vector
//   of the data containers of objects, tags, materials, their channels and shaders;
// - a name below an import root holding the bare separator (the joined separator without its
//   blanks) holds it only inside the joined separator (a root is named after its file);
// - texture tags link a material of the document, grass tags a grass material of the document,
//   target tags an object of the document.
// An import root's Kirvo tag keeps the settings of its import: below a root, its separator (30211,
// with blanks around it unless 30212 is off) is the joined separator and UVW tags are optional
// when 30411 is off. The options hold for what the tag does not say.
#pragma once

#include <string>
#include <vector>

#include "ge_sys.h"

class BaseDocument;

namespace kirvo {
namespace host {

struct CheckOptions
{
  std::string joinedSeparator = " :: ";
  bool uvwOptional = false;
};

KIRVO_API std::vector<std::string> CheckDocument(const BaseDocument* doc, const CheckOptions& options = CheckOptions());

}  // namespace host
}  // namespace kirvo
