/*
 * Draws the overlay of the fight with Dear ImGui and records which screen rectangles stand for
 * scene objects. Draw must run inside an ImGui frame; it rebuilds the bars and press targets from
 * the scene, then paints the bars, stick, key help, gestures, rating panel and ad in that order.
 * TargetAt later turns a press into a scene object by searching those targets from the last one
 * back, so the ad's close button wins over the rating buttons. Gesture notes arrive between draws
 * and expire by the engine clock. Their pictures become GL textures that stay cached until
 * ReleaseTextures.
 */
#include "viewer/Hud.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "combat/HealthTarget.h"
#include "combat/HitController.h"
#include "engine/Camera.h"
#include "engine/StateMachine.h"
#include "engine/UI.h"
#include "engine/VirtualJoystick.h"
#include "engine/Prelude.h"
#include "fighter/RagdollCharacter.h"
#include "services/AdNetwork.h"
#include "services/InAppReviewController.h"
#include "services/RateUsPanel.h"
#include "viewer/WindowInput.h"

namespace viewer {

namespace {

// Channels must lie in 0..1, because IM_COL32 packs the bytes without clamping them. `alpha`
// scales the colour's own alpha.
ImU32 ToImColor(const Color& c, float alpha = 1.0f) {
  return IM_COL32(static_cast<int>(c.r * 255), static_cast<int>(c.g * 255), static_cast<int>(c.b * 255),
                  static_cast<int>(c.a * alpha * 255));
}

// Index of a fighter among the non-player fighters before it, for its colour.
int EnemyIndex(Scene& scene, GameObject* fighter) {
  // The number depends on scene order, and Player and Boss do not advance it. With Player, Enemy A
  // and Enemy B in that order, B gets 1 and both others get 0.
  int i = 0;
  for (GameObject* o : scene.objects()) {
    if (o == fighter) return i;
    if (o->GetComponent<RagdollCharacter>() && o->tag != "Player" && o->tag != "Boss") ++i;
  }
  return i;
}

}  // namespace

// A bar's place comes from the level's rig when followRig is set and the rig has moved the bar,
// and otherwise from projecting a point above its fighter. A bar with neither keeps the view's
// default pixel.
std::vector<HealthBarView> CollectHealthBars(Scene& scene, const View& view, int width, int height, bool followRig) {
  std::vector<HealthBarView> out;
  for (GameObject* bar : scene.FindGameObjectsWithTag("Healthbar")) {
    if (!bar->activeInHierarchy()) continue;
    HealthBarView b;
    b.bar = bar;
    if (auto* ht = bar->GetComponent<HealthTarget>()) b.fighter = ht->targetCharacter;
    // Without this variable the bar keeps its default fill. The clamp keeps the drawn width inside
    // the frame.
    if (auto* fsm = bar->GetComponent<StateMachineComponent>(); fsm && fsm->HasVariable("tempValue"))
      b.fill = std::clamp(fsm->GetFloat("tempValue"), 0.0f, 1.0f);
    const Vector3 p = bar->transform().position();
    // The rig writes screen pixels from the bottom-left with z the distance in
    // front of the camera; a bar it never moved still sits at the origin.
    b.placedByRig = followRig && p.z > 0.0f;
    if (b.placedByRig) {
      // Rig pixels are in engine screen units and are scaled to the window. With a 1280x720 screen
      // and a 640x360 window, (640, 540) becomes x = 320 and y = 360 - 270 = 90. A zero screen
      // size falls back to a scale of 1.
      const float sx = Screen::width() > 0 ? static_cast<float>(width) / static_cast<float>(Screen::width()) : 1.0f;
      const float sy = Screen::height() > 0 ? static_cast<float>(height) / static_cast<float>(Screen::height()) : 1.0f;
      b.pixel = {p.x * sx, static_cast<float>(height) - p.y * sy};
    } else if (b.fighter) {
      auto* rc = b.fighter->GetComponent<RagdollCharacter>();
      // The part list may be too short or hold a null here; the fighter's own position then serves
      // as the anchor.
      GameObject* marker = rc && rc->PlayerParts.size() > RagdollCharacter::kComMarker
                               ? rc->PlayerParts[RagdollCharacter::kComMarker]
                               : nullptr;
      const Vector3 at = (marker ? marker->transform().position() : b.fighter->transform().position()) + Vector3(0, 1.3f, 0);
      const Vector3 px = view.ToPixels(at, width, height);
      b.pixel = {px.x, px.y};
    }
    b.color = b.fighter ? FighterColor(b.fighter->tag, EnemyIndex(scene, b.fighter)) : Color{0.8f, 0.8f, 0.8f, 1};
    out.push_back(b);
  }
  return out;
}

void Hud::Draw(Scene& scene, const View& view, int width, int height, WindowInput& input, bool followRig) {
  // DrawGestures measures age against this time, so it is set before anything is drawn.
  now_ = scene.engine().clock().time;
  // Targets hold raw object pointers and last for one draw only, so last frame's entries go before
  // new ones are added.
  targets_.clear();
  bars_ = CollectHealthBars(scene, view, width, height, followRig);
  // The background list lies under the ImGui windows, so the key help and the rating panel cover
  // bars and stick.
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  DrawBars(dl);
  DrawStick(dl, input, height);
  DrawKeys(scene);
  DrawGestures(scene, width, height);
  DrawRating(scene);
  DrawAd(width, height);
}

GameObject* Hud::TargetAt(float x, float y) const {
  // Later targets are drawn over earlier ones.
  for (auto it = targets_.rbegin(); it != targets_.rend(); ++it)
    if (x >= it->min.x && x <= it->max.x && y >= it->min.y && y <= it->max.y) return it->object;
  return nullptr;
}

unsigned Hud::TextureOf(const Nubbly::Texture2D& t) {
  if (auto it = textures_.find(&t); it != textures_.end()) return it->second;
  unsigned id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // A linear minifying filter is needed because only level 0 is uploaded; GL's default expects
  // mipmaps and would treat the texture as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // GL reads width * height * 4 bytes from the pointer, 9216 for a 48x48 picture, so a shorter
  // buffer is not uploaded. The id is still cached, without an image.
  if (t.width > 0 && t.height > 0 && t.rgba.size() >= static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
  textures_[&t] = id;
  return id;
}

void Hud::ReleaseTextures() {
  // The GL context that made the textures must be current. Clearing the map afterwards keeps
  // TextureOf from returning deleted ids.
  for (auto& [t, id] : textures_) glDeleteTextures(1, &id);
  textures_.clear();
}

void Hud::DrawBars(ImDrawList* dl) {
  const float w = 120.0f, h = 12.0f;
  for (const auto& b : bars_) {
    const ImVec2 a(b.pixel.x - w * 0.5f, b.pixel.y - h * 0.5f), z(b.pixel.x + w * 0.5f, b.pixel.y + h * 0.5f);
    dl->AddRectFilled(a, z, IM_COL32(20, 20, 24, 220), 3.0f);
    // The fill grows from the left edge: 0.85 of 120 px gives 102 px. The border is drawn after it
    // and stays visible on top.
    if (b.fill > 0) dl->AddRectFilled(a, ImVec2(a.x + w * b.fill, z.y), IM_COL32(60, 210, 80, 255), 3.0f);
    dl->AddRect(a, z, ToImColor(b.color), 3.0f, 0, 2.0f);
  }
}

void Hud::DrawStick(ImDrawList* dl, const WindowInput& input, int height) {
  const DragStick& s = input.stick();
  const float r = s.radius();
  // An inactive stick rests 1.6 radii from the left and bottom edges: with a radius of 100 and a
  // height of 720, at (160, 560).
  const Vector2 centre = s.active() ? s.origin() : Vector2(r * 1.6f, static_cast<float>(height) - r * 1.6f);
  dl->AddCircleFilled(ImVec2(centre.x, centre.y), r, IM_COL32(255, 255, 255, 40), 48);
  dl->AddCircle(ImVec2(centre.x, centre.y), r, IM_COL32(255, 255, 255, 120), 48, 2.0f);
  const Vector2 d = s.direction();
  // The stick's y points up and the window's y points down, hence the minus. A direction of length
  // 1 puts the knob's centre on the ring.
  dl->AddCircleFilled(ImVec2(centre.x + d.x * r, centre.y - d.y * r), r * 0.35f, IM_COL32(255, 255, 255, 170), 32);
  // The trail of the stick, as the gesture detector sees it.
  trail_.push_back(d);
  while (trail_.size() > 45) trail_.pop_front();
  for (size_t i = 1; i < trail_.size(); ++i) {
    const Vector2 p0 = trail_[i - 1], p1 = trail_[i];
    // Older segments are fainter. With 45 samples, alpha runs from 40 + 200 / 45 = 44 at the
    // oldest to 40 + 8800 / 45 = 235 at the newest, in integer division.
    const int alpha = static_cast<int>(40 + 200 * i / trail_.size());
    dl->AddLine(ImVec2(centre.x + p0.x * r, centre.y - p0.y * r), ImVec2(centre.x + p1.x * r, centre.y - p1.y * r),
                IM_COL32(255, 220, 80, alpha), 3.0f);
  }
}

void Hud::DrawKeys(Scene& scene) {
  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.45f);
  ImGui::Begin("Keys", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove);
  ImGui::TextUnformatted("stick: drag in the lower left");
  for (GameObject* o : scene.objects()) {
    auto* rc = o->GetComponent<RagdollCharacter>();
    if (!rc || o->tag != "Player") continue;
    ImGui::Text("%s: punch %s / %s, kick %s / %s", o->name.c_str(), rc->punchLeft.c_str(), rc->punchRight.c_str(),
                rc->kickLeft.c_str(), rc->kickRight.c_str());
  }
  ImGui::TextUnformatted("K jump  L special  S slow  Space reload");
  ImGui::End();
}

// The note shares ownership of the picture, since it is drawn on later frames. `time` must come
// from the engine clock, and beyond four notes the oldest is dropped.
void Hud::OnGestureDetected(const std::string& name, std::shared_ptr<const Nubbly::Texture2D> picture, double time) {
  gestures_.push_back({name, std::move(picture), time});
  while (gestures_.size() > 4) gestures_.pop_front();
}

// Notes are queued oldest first, so expiry stops at the first one young enough. A note from time
// 5.0 goes once the clock passes 8.0.
void Hud::DrawGestures(Scene&, int width, int) {
  while (!gestures_.empty() && gestures_.front().time < now_ - 3.0) gestures_.pop_front();
  // Returning before Begin avoids showing an empty window.
  if (gestures_.empty()) return;
  ImGui::SetNextWindowPos(ImVec2(static_cast<float>(width) * 0.5f, 40), ImGuiCond_Always, ImVec2(0.5f, 0));
  ImGui::SetNextWindowBgAlpha(0.6f);
  ImGui::Begin("Gesture", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
  for (auto it = gestures_.rbegin(); it != gestures_.rend(); ++it) {
    if (it->picture) {
      // Texture rows are stored bottom-up.
      const unsigned tex = TextureOf(*it->picture);
      ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), ImVec2(48, 48), ImVec2(0, 1), ImVec2(1, 0));
      ImGui::SameLine();
    }
    ImGui::Text("gesture: %s", it->name.c_str());
  }
  ImGui::End();
}

void Hud::DrawAd(int width, int height) {
  auto* ads = StudioBrisko::BKAdvertisementManager::Existing();
  if (!ads || !ads->playing()) return;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // The foreground list lies over the ImGui windows, so the ad also covers the rating panel.
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  dl->AddRectFilled(ImVec2(0, 0), ImVec2(w, h), IM_COL32(10, 10, 30, 235));
  const char* text = ads->showingRewarded() ? "Rewarded video (simulated ad network)" : "Advertisement (simulated ad network)";
  const ImVec2 ts = ImGui::CalcTextSize(text);
  dl->AddText(ImVec2((w - ts.x) * 0.5f, (h - ts.y) * 0.5f), IM_COL32(255, 255, 255, 255), text);
  // Until the ad waits to be closed there is neither a button nor a target for one.
  if (!ads->waitingForClose()) return;
  // The close button is a press on the ad network's object, through the engine's pointer input.
  const ImVec2 a(w - 64, 20), z(w - 20, 64);
  dl->AddRectFilled(a, z, IM_COL32(230, 230, 230, 255), 6.0f);
  dl->AddLine(ImVec2(a.x + 12, a.y + 12), ImVec2(z.x - 12, z.y - 12), IM_COL32(20, 20, 20, 255), 3.0f);
  dl->AddLine(ImVec2(z.x - 12, a.y + 12), ImVec2(a.x + 12, z.y - 12), IM_COL32(20, 20, 20, 255), 3.0f);
  // The target reuses the corners of the drawn button, so the picture and the press area cannot
  // drift apart.
  targets_.push_back({{a.x, a.y}, {z.x, z.y}, ads->gameObject(), "close ad"});
}

void Hud::DrawRating(Scene& scene) {
  auto* panel = scene.FindObjectOfType<StudioBrisko::RateUsPanel>();
  if (!panel) return;
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::Begin("Rate us", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse);
  ImGui::TextUnformatted("Enjoying the game? Rate it!");
  // The star and submit buttons are the panel's own scene buttons: a press on
  // one is a pointer press on its object (see TargetAt), not an ImGui action.
  auto target = [&](GameObject* o, const char* label) {
    // ImGui reports the rectangle of the last item submitted, so `target` must be called right
    // after its button. A null object gets no target.
    const ImVec2 a = ImGui::GetItemRectMin(), z = ImGui::GetItemRectMax();
    if (o) targets_.push_back({{a.x, a.y}, {z.x, z.y}, o, label});
  };
  for (size_t i = 0; i < panel->buttons.size(); ++i) {
    // The stars list may be shorter than the buttons or hold nulls; such a star is drawn empty.
    const bool filled = i < panel->stars.size() && panel->stars[i] && panel->stars[i]->activeSelf();
    char label[32];
    // ImGui does not show the text from ## on, but it makes the ids differ, which buttons sharing
    // the same visible "*" or "o" need.
    std::snprintf(label, sizeof label, "%s##star%zu", filled ? "*" : "o", i);
    if (i) ImGui::SameLine();
    if (filled) ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(230, 180, 30, 255));
    ImGui::Button(label, ImVec2(40, 40));
    if (filled) ImGui::PopStyleColor();
    target(panel->buttons[i], "star");
  }
  const bool canSubmit = panel->button && panel->button->interactable;
  // Disabling changes only the ImGui button; the scene button's target is added in both states.
  if (!canSubmit) ImGui::BeginDisabled();
  ImGui::Button("Submit", ImVec2(120, 0));
  if (!canSubmit) ImGui::EndDisabled();
  target(panel->button ? panel->button->gameObject() : nullptr, "submit");
  ImGui::End();
}

}  // namespace viewer
