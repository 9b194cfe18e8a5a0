#include "KIRVO_import_c4d_Camera.h"

#include <cmath>

#include "c4d_basedraw.h"
#include "KIRVO_import_c4d_Attrib.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_Util.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"

namespace {

constexpr Int32 IDS_STATUS_CAMERAS = 10906;
constexpr Int32 IDS_NAME_CAMERAS = 13001;
constexpr Int32 IDS_NAME_TARGET = 13005;
constexpr Float64 kSmallestDivisor = 1e-9;

// Stored name of the camera that becomes the active view's camera.
constexpr const char* kViewCameraName = "ACCamera_0";

// The camera's name in the warning of a value that is not a number.
String Owner(const SceneCamera& record)
{
	return String("Camera ") + record.name;
}

Vector FiniteVector(const Vector3& v, const SceneCamera& record, const char* what)
{
	return FiniteOrZero(Vector(v.x, v.y, v.z), Owner(record), what);
}

} // namespace

Float64 FocalLengthFromFieldOfView(Float64 fieldOfView, Bool* usable)
{
	const Float64 divisor = 2.0 * std::tan(fieldOfView * 0.5);
	const Bool ok = std::isfinite(divisor) && std::fabs(divisor) >= kSmallestDivisor;
	if (usable)
		*usable = ok;
	if (!ok)
		return KIRVO_CAMERA_APERTURE;
	const Float64 focal = KIRVO_CAMERA_APERTURE / divisor;
	if (!std::isfinite(focal))
	{
		if (usable)
			*usable = false;
		return KIRVO_CAMERA_APERTURE;
	}
	return focal;
}

Camera::Camera(Loader* aLoader, Attrib* aAttrib, Parameters* aParameters)
	: loader(aLoader), attrib(aAttrib), parameters(aParameters)
{
}

Camera::~Camera() = default;

Int32 Camera::CreateCameras()
{
	const Int32 count = loader ? loader->recordsRead[SECTION_CAMERA] : 0;
	if (!parameters || !parameters->cameras || count <= 0 || !loader->cameras)
		return 0;
	StatusSetText(GeLoadString(IDS_STATUS_CAMERAS));

	String nullName = GeLoadString(IDS_NAME_CAMERAS);
	if (IsStringEmpty(nullName))
		return KIRVO_RUN_EMPTY_STRING;
	// Every camera gets a target null named with this text; without it the targets would carry
	// names that a later update with the text in place no longer finds.
	if (IsStringEmpty(GeLoadString(IDS_NAME_TARGET)))
		return KIRVO_RUN_EMPTY_STRING;
	BaseObject* camerasNull = attrib->FindOrCreateNull(nullName, parameters->importRoot);
	if (!camerasNull)
		return CAMERA_NULL_NOT_MADE;
	if (attrib->HasNoUpdateTag(camerasNull))
		return 0;
	if (const Int32 code = attrib->AddNoSortTag(camerasNull, true))
		return code;

	for (Int32 i = 0; i < count; ++i)
	{
		if (const Int32 code = CreateCamera(camerasNull, count - 1 - i))
			return code;
		if (IsImportCancelled())
			return KIRVO_RUN_CANCELLED;
		SetProgressPercent(i, count);
	}
	StatusClear();
	return 0;
}

Int32 Camera::CreateCamera(BaseObject* parent, Int32 cameraIndex)
{
	const SceneCamera& record = loader->cameras[cameraIndex];
	if (record.cameraSetIndex >= 0)
	{
		if (record.cameraSetIndex >= loader->recordsRead[SECTION_CAMERA_SET] || !loader->cameraSetNames)
			return KIRVO_RUN_NULL_NOT_MADE;
		parent = attrib->GetOrCreateNull(loader->cameraSetNames[record.cameraSetIndex], parent);
		if (!parent)
			return KIRVO_RUN_NULL_NOT_MADE;
		if (attrib->HasNoUpdateTag(parent))
			return 0;
	}

	BaseObject* camera = BaseObject::Alloc(Ocamera);
	if (!camera)
		return CAMERA_NOT_ALLOCATED;
	return PlaceNewObject(camera, [&] { return PlaceCamera(camera, parent, cameraIndex); });
}

Int32 Camera::PlaceCamera(BaseObject* camera, BaseObject* parent, Int32 cameraIndex)
{
	const SceneCamera& record = loader->cameras[cameraIndex];
	String name = record.name;
	if (loader->header.version >= SCENE_VERSION_220 && record.number != 0)
		name = record.name + parameters->joinedSeparator + StringFromInt(record.number);
	// A camera of the name that the user protected from updates stays in its place: no second one,
	// and its target stays where it is.
	if (parameters->runMode == 2 && attrib->TakeProtectedChild(name, parent, Ocamera))
	{
		BaseObject::Free(camera);
		return 0;
	}
	camera->SetName(name);

	const String targetName = name + parameters->joinedSeparator + GeLoadString(IDS_NAME_TARGET);
	const Vector target = FiniteVector(record.target, record, "target");
	const Float64 targetPosition[3] = {target.x, target.y, target.z};
	BaseObject* targetNull = attrib->FindOrCreatePlacedNull(targetName, parent, targetPosition);
	if (!targetNull)
	{
		BaseObject::Free(camera);
		return KIRVO_RUN_TARGET_NOT_MADE;
	}

	if (const Int32 code = SetupCamera(camera, parent, targetNull, cameraIndex))
		return code;

	if (record.name == String(kViewCameraName))
	{
		BaseDocument* doc = parameters->document;
		BaseDraw* view = doc ? doc->GetActiveBaseDraw() : nullptr;
		if (view && !view->IsViewLocked() && view->GetDataInstance()->GetInt32(BASEDRAW_DATA_PROJECTION, -1) == 0)
		{
			// Recorded first, so that undoing an update gives the view back the camera it showed.
			if (parameters->undo)
				doc->AddUndo(UNDOTYPE_CHANGE_SMALL, view);
			view->SetSceneCamera(camera);
		}
	}
	return 0;
}

Int32 Camera::SetupCamera(BaseObject* camera, BaseObject* parent, BaseObject* targetNull, Int32 cameraIndex)
{
	const SceneCamera& record = loader->cameras[cameraIndex];
	Vector position = FiniteVector(record.position, record, "position");
	if (parameters->centreOffset)
		position = LessCentre(position, Vector(loader->sceneCentre.x, loader->sceneCentre.y, loader->sceneCentre.z), Owner(record),
							  "position");
	camera->SetRelPos(position);
	camera->SetRelRot(Vector(0.0, 0.0, -FiniteOrZero(record.roll, Owner(record), "roll")));

	Bool usable = true;
	const Float64 focal = FocalLengthFromFieldOfView(record.fieldOfView, &usable);
	if (!usable)
		ConsolePrintString(String("Warning: Camera ") + record.name + String(": field of view ") +
						   String::FloatToString(record.fieldOfView * 57.29577951308232) +
						   String(" degrees gives no focal length, 36 used"));
	BaseContainer* data = camera->GetDataInstance();
	data->SetInt32(CAMERA_PROJECTION, 0);
	data->SetFloat(CAMERA_FOCUS, focal);
	data->SetFloat(CAMERA_APERTURE, KIRVO_CAMERA_APERTURE);

	// Right before its target null: where a new target goes first, that is the first place, and an
	// update that keeps the earlier target keeps the cameras in file order with their targets.
	parameters->document->InsertObject(camera, parent, targetNull->GetUp() == parent ? targetNull->GetPred() : nullptr);
	if (attrib)
		attrib->NoteMadeOrFilled();
	EventAdd();
	if (parameters->undo)
		parameters->document->AddUndo(UNDOTYPE_NEW, camera);

	BaseTag* tag = camera->MakeTag(TARGET_TAG);
	if (!tag)
		return KIRVO_RUN_TARGET_TAG_NOT_MADE;
	tag->GetDataInstance()->SetLink(TARGET_TAG_LINK, targetNull);
	return 0;
}
