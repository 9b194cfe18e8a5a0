// The custom data types of the document model, completed in the value variant's table together
// with the core's own types on the table's first use.
#include "blendlayers.h"
#include "c4d_colorgradient.h"
#include "c4d_reflectionlayer.h"
#include "c4d_customdata.h"
#include "c4d_splinecurve.h"

namespace scenelib {

void RegisterDocumentModelTypes() {
  ColorGradient::Register();
  SplineCurve::Register();
  iBlendDataType::Register();
  iXRLayersDataType::Register();
}

}  // namespace scenelib
