// Kirvo host layer: everything the plug-in includes.
#pragma once

#include "ge_sys.h"
#include "c4d_string.h"
#include "c4d_gedata.h"
#include "c4d_basefile.h"
#include "c4d_general.h"
#include "c4d_resource.h"
#include "c4d_basebitmap.h"
#include "c4d_menu.h"
#include "c4d_plugin.h"
#include "c4d_baseselect.h"
#include "c4d_gui.h"
#include "c4d_baselist.h"
#include "c4d_basetag.h"
#include "c4d_baseobject.h"
#include "c4d_basedocument.h"
#include "c4d_gradient.h"
