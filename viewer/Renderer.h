#pragma once
// OpenGL 3.3 core drawing of shaded solids and lines. One shader, four unit
// meshes (box, sphere, capsule cylinder, capsule cap) made once; every solid is
// one draw of a unit mesh under its model matrix.
#include <cstdint>
#include <vector>

#include "engine/UI.h"
#include "engine/Prelude.h"
#include "viewer/SceneDraw.h"

namespace viewer {

struct LineVertex {
  Vector3 p;
  Color c;
};

class Renderer {
 public:
  Renderer();  // needs a current GL 3.3 context
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void BeginFrame(int width, int height, const Color& clear);
  void SetView(const View& view);
  void DrawSolid(const Solid& s);
  void DrawSolids(const std::vector<Solid>& solids);
  // Lines are gathered and drawn by FlushLines (over the solids, depth tested
  // unless `onTop`).
  void Line(const Vector3& a, const Vector3& b, const Color& c);
  void WireSolid(const Solid& s, const Color& c);
  void FlushLines(bool onTop);

  // The picture of the current frame, RGBA rows from the top.
  std::vector<uint8_t> ReadPixels(int width, int height) const;

  int drawCalls() const { return drawCalls_; }

 private:
  struct Mesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int indexCount = 0;
  };
  Mesh MakeMesh(const std::vector<float>& vertices, const std::vector<unsigned>& indices);
  void DrawMesh(const Mesh& m, const Matrix4& model, const Color& c);

  unsigned program_ = 0, lineProgram_ = 0;
  int uModel_ = -1, uViewProj_ = -1, uColor_ = -1, uLight_ = -1, uLineViewProj_ = -1;
  Mesh box_, sphere_, cylinder_, cap_;
  unsigned lineVao_ = 0, lineVbo_ = 0;
  std::vector<LineVertex> lines_;
  Matrix4 viewProj_{1.0f};
  int drawCalls_ = 0;
};

}  // namespace viewer
