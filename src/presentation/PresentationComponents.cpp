// The template names and fields of the presentation components.
#include "presentation/PresentationComponents.h"

#include "presentation/CardAnimations.h"
#include "presentation/TouchComponents.h"

namespace presentation {

void RegisterPresentationComponents(engine::content::ComponentRegistry& reg) {
    reg.Register<TwoCattlePokerAni>("TwoCattlePokerAni")
        .Field("_path", &TwoCattlePokerAni::_path)
        .Field("items", &TwoCattlePokerAni::items)
        .Field("_startScale", &TwoCattlePokerAni::_startScale)
        .Field("_startPos", &TwoCattlePokerAni::_startPos)
        .Field("_startRotation", &TwoCattlePokerAni::_startRotation);
    reg.Register<TongBiCardAni>("TongBiCardAni")
        .Field("_path", &TongBiCardAni::_path)
        .Field("items", &TongBiCardAni::items)
        .Field("_startScale", &TongBiCardAni::_startScale)
        .Field("_startPos", &TongBiCardAni::_startPos);
    reg.Register<MoveChip>("MoveChip").Field("_speed", &MoveChip::_speed);
    reg.Register<GoodFlyTo>("GoodFlyTo").Field("timeCruve", &GoodFlyTo::timeCruve).Field("inTime", &GoodFlyTo::inTime);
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
}

}  // namespace presentation
