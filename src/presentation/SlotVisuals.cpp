// The number row, the arched flight, the coin label, the slot tile, the clip band, the scene
// image camera, the sprite sheet and the game constants.
#include "presentation/SlotVisuals.h"

#include <algorithm>
#include <cmath>

#include "engine/log/LogStream.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Graphic.h"

namespace presentation {

namespace img = engine::image;

// ---- GB3DNumber ----------------------------------------------------------------------------

engine::SceneObject& GB3DNumber::Holder() {
    // Reuses the parent object if one is set or was made earlier, so the holder is created at most
    // once while it lives. Creating it on demand lets SetNumber run before Start.
    if (engine::SceneObject* h = parentObject.Get()) return *h;
    engine::SceneObject& h = GetEngine().CreateObject("numbers", engine::TransformKind::Plain, &GetSceneObject());
    h.GetTransform().SetLocalPosition({0, 0, 0});
    h.GetTransform().SetLocalRotation({});
    h.GetTransform().SetLocalScale({1, 1, 1});
    parentObject = engine::Handle<engine::SceneObject>(&h);
    return h;
}

void GB3DNumber::Start() {
    Holder();
    // A number set before Start is kept. Otherwise TheNumber is shown, or "1" when that is empty
    // too.
    if (_Number.empty()) SetNumber(TheNumber.empty() ? "1" : TheNumber);
}

void GB3DNumber::SetNumber(std::string number) {
    // Rebuilding destroys and instantiates one object per character, so an unchanged text stops
    // here. An empty text after a non-empty one only clears the row.
    if (number == _Number) return;
    _Number = std::move(number);
    Clear();
    Build();
}

void GB3DNumber::Build() {
    engine::SceneObject* q = quad.Get();
    if (q == nullptr) {
        if (!_Number.empty()) engine::Log().Error("GB3DNumber: no quad template on " + GetSceneObject().Name());
        return;
    }
    engine::SceneObject& holder = Holder();
    const std::size_t L = _Number.size();
    for (std::size_t i = 0; i < L; ++i) {
        const char c = _Number[i];
        // Every character takes a place in the row, so "1,5" builds three quads showing 1, 0 and
        // 5.
        const int digit = (c >= '0' && c <= '9') ? c - '0' : 0;
        engine::SceneObject& d = GetEngine().Instantiate(*q, &holder.GetTransform());
        GB3DNumInfo info{engine::Handle<engine::SceneObject>(&d), {}};
        if (auto* r = d.GetComponent<engine::Renderer>()) {
            // Goes through the digit's own material instance, so digits can show different
            // textures. A digit beyond the end of numberImage keeps the template's texture.
            if (static_cast<std::size_t>(digit) < numberImage.size()) r->material().SetMainTexture(numberImage[static_cast<std::size_t>(digit)]);
            info.renderer = engine::Handle<engine::Renderer>(r);
        }
        // Digits step along x by size from the holder's origin: with size 2 the third digit sits
        // at x = 4.
        d.GetTransform().SetLocalPosition({size * static_cast<float>(i), 0, 0});
        d.GetTransform().SetLocalRotation({});
        d.GetTransform().SetLocalScale({1, 1, 1});
        numberGos.push_back(info);
        holder.GetTransform().SetLocalPosition({(1.f - static_cast<float>(L)) * 0.5f, 0, 0});
    }
}

void GB3DNumber::Clear() {
    // The handles are checked because a digit object may already be gone, for instance when this
    // runs from OnDestroy.
    for (auto& n : numberGos)
        if (engine::SceneObject* o = n.go.Get()) GetEngine().Destroy(*o);
    numberGos.clear();
}

// ---- GBUiItem ------------------------------------------------------------------------------

void GBUiItem::Init(Vector3 from, Vector3 to, float inTime, float delay) {
    mFrom = from;
    mTo = to;
    mInTime = inTime;
    mDelay = delay;
}

void GBUiItem::Update() {
    mTimer += static_cast<float>(GetEngine().GetTime().DeltaTime());
    // The control point sits kArchHeight above the midpoint, but the blend below weights it by c(1
    // - c). The lift over the straight line therefore peaks at 800 x 0.25 = 200, at c = 0.5.
    const Vector3 control = (mFrom + mTo) * 0.5f + Vector3{0, kArchHeight, 0};
    // Until the delay has passed the item stays wherever it was placed; mFrom is not applied yet.
    if (mTimer < mDelay) return;
    const float t = mInTime > 0 ? (mTimer - mDelay) / mInTime : 1.f;
    const float c = std::clamp(mTimeSpeedCruve.Evaluate(t), 0.f, 1.f);
    const Vector3 a = Vector3::Lerp(mFrom, mTo, c), b = Vector3::Lerp(control, mTo, c);
    GetTransform().SetLocalPosition(Vector3::Lerp(a, b, c));
    // Tests the raw time t, not the curve value, so the item goes on schedule even if the curve
    // never reaches 1.
    if (t >= 1) GetEngine().Destroy(GetSceneObject());
}

// ---- GBUiCoinNumber ------------------------------------------------------------------------

void GBUiCoinNumber::Start() {
    // Kept as the fixed base for the rise: Update adds the curve's offset to it each frame, so
    // offsets don't accumulate.
    startPostion = GetTransform().LocalPosition();
    lifeTime = maxLife;
}

void GBUiCoinNumber::Update() {
    // Elapsed share of the life: with maxLife 3 and lifeTime 1.5 left, t = 0.5. A maxLife of 0 or
    // below gives 1 and avoids the division.
    const float t = maxLife > 0 ? 1 - lifeTime / maxLife : 1.f;
    const float s = sizeCruve.Evaluate(t);
    GetTransform().SetLocalScale({s, s, 1});
    // yDelay is compared with the remaining life, so the label moves first and then holds. With
    // maxLife 3 and yDelay 1 it rises for about 2 seconds, to roughly 133 on the default curve.
    if (lifeTime > yDelay) GetTransform().SetLocalPosition(startPostion + Vector3{0, adjustY.Evaluate(t) * 200, 0});
    if (auto* label = GetSceneObject().GetComponent<engine::ui::Text>()) {
        engine::Color c = labelColor;
        // The curve replaces the alpha of labelColor; it does not scale it.
        c.a = opacityCruve.Evaluate(t);
        label->SetColor(c);
    }
    lifeTime -= static_cast<float>(GetEngine().GetTime().DeltaTime());
    if (lifeTime <= 0) GetEngine().Destroy(GetSceneObject());
}

// ---- GBPai ---------------------------------------------------------------------------------

void GBPai::Start() {
    oriScale = GetTransform().LocalScale();
    if (engine::SceneObject* e = effectObject.Get()) e->SetActive(false);
}

void GBPai::SetTexture(img::TexturePtr tex) {
    engine::Renderer* r = paiRenderer.Get();
    if (r == nullptr) return;
    img::ShaderPtr shader = img::Shader::Find(paiShader);
    if (!shader) shader = img::Shader::Register(paiShader);
    // A fresh material per call keeps the texture change away from other renderers that share the
    // old one.
    auto m = std::make_shared<img::Material>(shader);
    m->SetMainTexture(std::move(tex));
    r->sharedMaterial = m;
}

void GBPai::DoFlash() {
    bFlash = true;
    if (engine::SceneObject* e = effectObject.Get()) e->SetActive(true);
}

void GBPai::HideFlash() {
    engine::Log().Info("I am HideFlash");
    bFlash = false;
    if (engine::SceneObject* e = effectObject.Get()) e->SetActive(false);
}

void GBPai::Update() {
    if (!bFlash) return;
    flashT += static_cast<float>(GetEngine().GetTime().DeltaTime());
    if (flashT >= inTime) flashT = 0;
}

// ---- GBLaBaSetClip -------------------------------------------------------------------------

void GBLaBaSetClip::Start() {
    upClipLine = engine::Handle<engine::Transform>(GetTransform().Find("upClip"));
    downClipLine = engine::Handle<engine::Transform>(GetTransform().Find("downClip"));
    if (!upClipLine || !downClipLine) engine::Log().Error("GBLaBaSetClip: upClip or downClip missing under " + GetSceneObject().Name());
    // Published without a comparison, so a line at y = 0, equal to the initial oldUp, still
    // reaches the shaders.
    if (auto* u = upClipLine.Get()) img::Shader::SetGlobalFloat(kUp, oldUp = u->Position().y);
    if (auto* d = downClipLine.Get()) img::Shader::SetGlobalFloat(kDown, oldDown = d->Position().y);
}

void GBLaBaSetClip::Update() {
    // oldUp holds the exact value last sent, so the global is written again only after the line
    // has moved.
    if (auto* u = upClipLine.Get(); u && u->Position().y != oldUp) img::Shader::SetGlobalFloat(kUp, oldUp = u->Position().y);
    if (auto* d = downClipLine.Get(); d && d->Position().y != oldDown) img::Shader::SetGlobalFloat(kDown, oldDown = d->Position().y);
}

// ---- GBSceneImage --------------------------------------------------------------------------

namespace {
GBSceneImage* g_sceneImage = nullptr;
// A function-local static is built on first use, so it is ready even for calls made during static
// initialisation.
std::string& DefaultIp() {
    static std::string ip = "192.168.1.100";
    return ip;
}
}  // namespace

// Null until an instance has started, and again once the current one is destroyed.
GBSceneImage* GBSceneImage::Instances() { return g_sceneImage; }

void GBSceneImage::Start() {
    g_sceneImage = this;
    engine::SceneObject& child = GetEngine().CreateObject("SceneImageCamera", engine::TransformKind::Plain, &GetSceneObject());
    child.GetTransform().SetLocalPosition({0, 0, 0});
    child.GetTransform().SetLocalRotation({});
    child.GetTransform().SetLocalScale({1, 1, 1});
    auto& cam = child.AddComponent<engine::Camera>();
    // Must come before the mask and the target are set, or the copy could overwrite them.
    if (auto* own = GetSceneObject().GetComponent<engine::Camera>()) cam.CopyFrom(*own);
    cam.cullingMask = 1 << kLayer;
    cam.targetTexture = sceneImage;
    child.SetActive(false);
}

void GBSceneImage::OnDestroy() {
    // A later instance may have taken over the pointer; only the current holder clears it.
    if (g_sceneImage == this) g_sceneImage = nullptr;
}

// ---- FrameSprite ---------------------------------------------------------------------------

void FrameSprite::Start() {
    if (auto* r = GetSceneObject().GetComponent<engine::Renderer>()) material = &r->material();
    if (material) material->SetTextureScale(img::Material::kMainTex, {1.f / std::max(row, 1), 1.f / std::max(line, 1)});
    Show(6, 0);
}

void FrameSprite::Show(int c, int l) {
    if (material == nullptr) return;
    const float rows = static_cast<float>(std::max(row, 1)), lines = static_cast<float>(std::max(line, 1));
    material->SetTextureOffset(img::Material::kMainTex, {c / rows, 1 - (l + 1) / lines});
}

void FrameSprite::Update() {
    mDelta += static_cast<float>(GetEngine().GetTime().DeltaTime());
    // An FPS of 0 or below holds the current cell. At most one cell is shown per update, however
    // long the frame took.
    if (!(FPS > 0) || !(mDelta > 1 / FPS)) return;
    Show(mCurRow, mCurLine);
    mDelta = 0;
    // Cells run left to right, then down: with row 4, (3, 0) is followed by (0, 1).
    if (++mCurRow >= std::max(row, 1)) {
        mCurRow = 0;
        if (++mCurLine >= std::max(line, 1)) mCurLine = 0;
    }
    if (++mCurFrame > SpriteFrames) mCurFrame = mCurRow = mCurLine = 0;
}

// ---- GameConstInfo -------------------------------------------------------------------------

void GameConstInfo::SetDefaultSeverIP(std::string ip) { DefaultIp() = std::move(ip); }
// Each GameConstInfo copies this into SeverIP when constructed, so a later change of the default
// does not reach existing instances.
const std::string& GameConstInfo::DefaultSeverIP() { return DefaultIp(); }

}  // namespace presentation
