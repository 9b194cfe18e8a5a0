// Every code that an import run, its steps and the scene file reader end with: each code has one
// name. 0 is success; a positive code is also the id of the resource string that the warning box
// shows; the reader's negative codes map to the message strings 10800 and up.
#pragma once

#include "ge_sys.h"

enum : Int32
{
	KIRVO_RUN_OK = 0,

	// Codes shared by several steps.
	KIRVO_RUN_NO_MEMORY = 10005,
	KIRVO_RUN_NULL_NOT_MADE = 10019,
	KIRVO_RUN_EMPTY_STRING = 10022, // an empty resource string for a name or a title
	KIRVO_RUN_TARGET_NOT_MADE = 10023,
	KIRVO_RUN_TARGET_TAG_NOT_MADE = 10024,
	KIRVO_RUN_CANCELLED = 14001,

	// The controller.
	KIRVO_RUN_OPEN_FAILED = -1,
	KIRVO_RUN_OPTIONS_DIALOG = 10002,
	KIRVO_RUN_INSTANCE_DIALOG = 10003,
	KIRVO_RUN_KIRVO_TAG = 10004,
	KIRVO_RUN_NEW_DOCUMENT = 10013,
	KIRVO_RUN_UVW_COUNT = 10014,
	KIRVO_RUN_ROOT_NULL = 10015,
	KIRVO_RUN_INSTANCE_GROUPS = 10043,

	// The reader's own, besides the host's file errors.
	LOADER_TEXTURE_SHORT = -3, // a texture file shorter than its byte length
	LOADER_INVALID = -6,       // a negative count, an index outside its section, a misplaced trailer
	LOADER_OUT_OF_MEMORY = -7,
	LOADER_CANCELLED = -8,
	LOADER_WRONG_VALUE = -100, // a value could not be read
	LOADER_FILE_END = -104,    // a record, or the records a count announces, run into the trailer

	// The open check and the read.
	IMPORT_VERSION_REFUSED = 10006,
	IMPORT_VERSION_UNKNOWN = 10007, // also starts the update check
	IMPORT_NOT_RECOGNISED = 10008,
	IMPORT_COUNTS_FAILED = 10009,
	IMPORT_EMPTY_FILE = 10011,
	IMPORT_HEADER_FAILED = 10012,

	// Scene arrays and instance groups.
	MEMORY_BAD_GROUPS = 10025,

	// Lights.
	LIGHT_NULL_NOT_MADE = 10016,
	LIGHT_NOT_ALLOCATED = 10020,
	LIGHT_TYPE_NOT_A_NUMBER = 10059,

	// Cameras.
	CAMERA_NULL_NOT_MADE = 10017,
	CAMERA_NOT_ALLOCATED = 10021,

	// Polygon objects.
	POLYGON_NOT_MADE = 10018,
	POLYGON_WELD_FAILED = 10026,
	POLYGON_UVW_FAILED = 10027,
	POLYGON_PHONG_FAILED = 10030,
	POLYGON_TAG_FAILED = 10031,
	POLYGON_NO_POINTS = 10039,
	NORMALS_FAILED = 10036,
	OPTIMIZE_FAILED = 10040,

	// Layers and materials.
	ATTRIB_NO_LAYER_LIST = 10033,
	ATTRIB_LAYER_NOT_MADE = 10034,
	MATERIAL_TEXTURE_TAG_NOT_MADE = 10028,
	MATERIAL_GRASS_TAG_NOT_MADE = 10032,
	MATERIAL_NOT_MADE = 10035,

	// The hierarchy's instances.
	HIERARCHY_NO_DEFINITION = 10041,
	HIERARCHY_NO_INSTANCE = 10042,

	// The sorter.
	SORT_COUNT_CHANGED = 10037,
	SORT_DIFFERENT_PARENTS = 10038,
};
