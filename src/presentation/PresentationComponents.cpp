// The template names and fields of the presentation components.
#include "presentation/PresentationComponents.h"

#include "presentation/CardAnimations.h"
#include "presentation/RenderComponents.h"
#include "presentation/SlotVisuals.h"
#include "presentation/TouchComponents.h"

namespace presentation {

// Pairs the component types with the names templates use for them. Each Register call opens the
// entry for a type under its template name, and the Field calls chained to it tie a template key
// to a pointer to the member it fills. The strings are the contract with template data: renaming a
// member leaves templates intact, while changing a string, even an oddly spelled one, cuts off
// those that use it. State that components work out while running, such as a selection flag or a
// playback time, gets no key here.
void RegisterPresentationComponents(engine::content::ComponentRegistry& reg) {
    // The path, cards, scale and position are members of CardDealBase, yet they are listed again
    // for both card types, because an entry holds just the fields named on it. A new setting in
    // the base therefore needs a line in both entries. aniState has no key, so a fresh component
    // starts at None.
    reg.Register<TwoCattlePokerAni>("TwoCattlePokerAni")
        .Field("_path", &TwoCattlePokerAni::_path)
        .Field("items", &TwoCattlePokerAni::items)
        .Field("_startScale", &TwoCattlePokerAni::_startScale)
        .Field("_startPos", &TwoCattlePokerAni::_startPos)
        .Field("_startRotation", &TwoCattlePokerAni::_startRotation);
    // There is no _startRotation here: this type has no such member, and its StraightensCards
    // returns false, so its cards get no rotation tween.
    reg.Register<TongBiCardAni>("TongBiCardAni")
        .Field("_path", &TongBiCardAni::_path)
        .Field("items", &TongBiCardAni::items)
        .Field("_startScale", &TongBiCardAni::_startScale)
        .Field("_startPos", &TongBiCardAni::_startPos);
    // The end points, state and callback come from the glide calls at run time; the speed is the
    // one template setting.
    reg.Register<MoveChip>("MoveChip").Field("_speed", &MoveChip::_speed);
    // timeCruve shapes the progress of the flight. randomSide is a std::function for code to
    // replace, so it has no template key.
    reg.Register<GoodFlyTo>("GoodFlyTo").Field("timeCruve", &GoodFlyTo::timeCruve).Field("inTime", &GoodFlyTo::inTime);
    // Registered without fields: a template can add this component by name but has nothing to set
    // on it here.
    reg.Register<GameRayCast>("GameRayCast");
    reg.Register<MouseMoveDirection>("MouseMoveDirection")
        .Field("offsetTime", &MouseMoveDirection::offsetTime)
        .Field("SlidingDistanceX", &MouseMoveDirection::SlidingDistanceX)
        .Field("SlidingDistanceY", &MouseMoveDirection::SlidingDistanceY);
    reg.Register<InputContolSingleton>("InputContolSingleton");
    reg.Register<CameraShakeSingleton>("CameraShakeSingleton")
        .Field("radius", &CameraShakeSingleton::radius)
        .Field("smShakeTimeLen", &CameraShakeSingleton::smShakeTimeLen);
    reg.Register<GFLookAtCamera>("GFLookAtCamera")
        .Field("target", &GFLookAtCamera::target)
        .Field("CameraTrans", &GFLookAtCamera::CameraTrans)
        .Field("speed", &GFLookAtCamera::speed);

    // Numbers and slot-machine visuals.
    reg.Register<GB3DNumber>("GB3DNumber")
        .Field("quad", &GB3DNumber::quad)
        .Field("numberImage", &GB3DNumber::numberImage)
        .Field("numShader", &GB3DNumber::numShader)
        .Field("size", &GB3DNumber::size)
        .Field("TheNumber", &GB3DNumber::TheNumber)
        .Field("parentObject", &GB3DNumber::parentObject);
    reg.Register<GBUiItem>("GBUiItem")
        .Field("mTimeSpeedCruve", &GBUiItem::mTimeSpeedCruve)
        .Field("mInTime", &GBUiItem::mInTime)
        .Field("mDelay", &GBUiItem::mDelay);
    reg.Register<GBUiCoinNumber>("GBUiCoinNumber")
        .Field("sizeCruve", &GBUiCoinNumber::sizeCruve)
        .Field("opacityCruve", &GBUiCoinNumber::opacityCruve)
        .Field("adjustY", &GBUiCoinNumber::adjustY)
        .Field("labelColor", &GBUiCoinNumber::labelColor)
        .Field("yDelay", &GBUiCoinNumber::yDelay)
        .Field("maxLife", &GBUiCoinNumber::maxLife);
    reg.Register<GBPai>("GBPai")
        .Field("paiRenderer", &GBPai::paiRenderer)
        .Field("paiShader", &GBPai::paiShader)
        .Field("effectObject", &GBPai::effectObject)
        .Field("flashAnim", &GBPai::flashAnim)
        .Field("inTime", &GBPai::inTime);
    reg.Register<GBLaBaSetClip>("GBLaBaSetClip");
    reg.Register<GBSceneImage>("GBSceneImage");
    reg.Register<FrameSprite>("FrameSprite")
        .Field("FPS", &FrameSprite::FPS)
        .Field("SpriteFrames", &FrameSprite::SpriteFrames)
        .Field("row", &FrameSprite::row)
        .Field("line", &FrameSprite::line);
    reg.Register<GameConstInfo>("GameConstInfo")
        .Field("SeverIP", &GameConstInfo::SeverIP)
        .Field("SeverPort_DDZ", &GameConstInfo::SeverPort_DDZ)
        .Field("SeverPort_PY", &GameConstInfo::SeverPort_PY)
        .Field("SeverPort_21Points", &GameConstInfo::SeverPort_21Points)
        .Field("RoomNumber_PY", &GameConstInfo::RoomNumber_PY)
        .Field("RoomNumber_21Points", &GameConstInfo::RoomNumber_21Points);

    // Render and layout components.
    reg.Register<Billboard>("Billboard");
    // Start fills the component's other camera handle from its own object, so that one is not a
    // template field.
    reg.Register<CameraSetting>("CameraSetting").Field("templateCamera", &CameraSetting::templateCamera);
    reg.Register<CombineMeshes>("CombineMeshes");
    // The texture becomes the target of the helper camera made in Start, so it has to be filled in
    // before Start runs.
    reg.Register<RefractCamera>("RefractCamera").Field("refractTexture", &RefractCamera::refractTexture);
    reg.Register<RenderLight>("RenderLight").Field("lighttingTexture", &RenderLight::lighttingTexture);
    // initSceneImage decides whether Start puts the shared scene texture on the object's renderer.
    reg.Register<ScreenSetting>("ScreenSetting").Field("initSceneImage", &ScreenSetting::initSceneImage);
    reg.Register<SetGlobalLightPos>("SetGlobalLightPos");
    reg.Register<SetRttScreenSize>("SetRttScreenSize").Field("rtt", &SetRttScreenSize::rtt);
    reg.Register<SunViewMatrixSetting>("SunViewMatrixSetting");
    // screenBufAuto picks which of the other fields count: with it on, the screen size is
    // multiplied by screenBufAutoDownRatio; with it off, screenBufWidth and screenBufHeight are
    // used. Awake reads them once, so later changes do not resize the texture.
    reg.Register<ZXEnvirmentSystemInit>("ZXEnvirmentSystemInit")
        .Field("screenBufAuto", &ZXEnvirmentSystemInit::screenBufAuto)
        .Field("screenBufAutoDownRatio", &ZXEnvirmentSystemInit::screenBufAutoDownRatio)
        .Field("screenBufWidth", &ZXEnvirmentSystemInit::screenBufWidth)
        .Field("screenBufHeight", &ZXEnvirmentSystemInit::screenBufHeight);
    reg.Register<GFSetCameraAspect>("GFSetCameraAspect");
    reg.Register<MSelection>("MSelection").Field("select", &MSelection::select).Field("deselect", &MSelection::deselect);
    // With debugTest off, queueIndex is applied once in Start; with it on, it is applied again on
    // each update.
    reg.Register<MmSetQueue>("MmSetQueue").Field("queueIndex", &MmSetQueue::queueIndex).Field("debugTest", &MmSetQueue::debugTest);
    // speed counts textures per second, so 8 shows a new texture every 0.125 s.
    reg.Register<MmTextureList>("MmTextureList").Field("textures", &MmTextureList::textures).Field("speed", &MmTextureList::speed);
    reg.Register<VisibleOrInvisible>("VisibleOrInvisible");
    // The order of rectTransforms is the order on screen from left to right, and the last entry is
    // the one held to the right margin.
    reg.Register<RowAnchorLayout>("RowAnchorLayout")
        .Field("rectTransforms", &RowAnchorLayout::rectTransforms)
        .Field("Leftdis", &RowAnchorLayout::Leftdis)
        .Field("Rightdis", &RowAnchorLayout::Rightdis)
        .Field("Screenlength", &RowAnchorLayout::Screenlength);
    // offset is added to the canvas order and the renderer's rank, so it moves the whole effect up
    // or down without changing the order inside it.
    reg.Register<UIEffect>("UIEffect").Field("offset", &UIEffect::offset);
}

}  // namespace presentation
