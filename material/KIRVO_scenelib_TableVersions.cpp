// The built-in material scheme versions and the tables each one registers, in build order.
#include "KIRVO_scenelib_Tables.h"

namespace kirvo_material {

extern const VersionTables kBuiltInVersions[] = {
    // name   enum table        channel table  shader table        default table
    {"1_2", &kEnumTable_1_2, &kChannelTable_1_2, &kShaderTable_1_2, &kDefaultTable_1_2},
    {"1_5", &kEnumTable_1_5, &kChannelTable_1_5, &kShaderTable_1_5, &kDefaultTable_1_5},
    {"1_6", &kEnumTable_1_6, &kChannelTable_1_6, &kShaderTable_1_6, &kDefaultTable_1_6},
    {"1_7", &kEnumTable_1_6, &kChannelTable_1_6, &kShaderTable_1_7, &kDefaultTable_1_7},
    {"1_8", &kEnumTable_1_6, &kChannelTable_1_6, &kShaderTable_1_8, &kDefaultTable_1_8},
};
extern const std::size_t kBuiltInVersionCount = sizeof(kBuiltInVersions) / sizeof(kBuiltInVersions[0]);

}  // namespace kirvo_material
