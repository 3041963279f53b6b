/*
 * Draws shaded solids and coloured lines with OpenGL and reads a finished frame back as RGBA
 * bytes. The constructor builds the shader programs and unit meshes, so a GL context must be
 * current from then until the destructor has run. In a frame, BeginFrame clears and SetView stores
 * the matrix that DrawSolid and FlushLines upload, so it comes before both. Solids are drawn at
 * once, while Line and WireSolid only append to a shared list that FlushLines draws in one call
 * and empties.
 */
#include "viewer/Renderer.h"

#include <epoxy/gl.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include <glm/gtc/type_ptr.hpp>

namespace viewer {

namespace {

// Normals pass through the plain 3x3 part of the model matrix, not its inverse transpose. That
// holds for the meshes used here: box normals lie along the scaled axes, and the round meshes are
// scaled evenly across the directions their normals take. A mesh with slanted normals under an
// uneven scale would need the inverse transpose.
const char* kSolidVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec3 vNormal;
out float vHeight;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vNormal = mat3(uModel) * aNormal;
  vHeight = world.y;
  gl_Position = uViewProj * world;
})";

// Lambert light from above and to the side, plus a sky/ground ambient, so the
// shape of each solid reads without shadows.
const char* kSolidFragment = R"(#version 330 core
in vec3 vNormal;
in float vHeight;
uniform vec4 uColor;
uniform vec3 uLight;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  float diffuse = max(dot(n, -uLight), 0.0);
  float sky = 0.5 + 0.5 * n.y;
  vec3 c = uColor.rgb * (0.30 + 0.15 * sky + 0.60 * diffuse);
  fragColor = vec4(c, uColor.a);
})";

const char* kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() { vColor = aColor; gl_Position = uViewProj * vec4(aPos, 1.0); })";

const char* kLineFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; })";

unsigned Compile(GLenum type, const char* src) {
  const unsigned s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  int ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    throw std::runtime_error(std::string("shader does not compile: ") + log);
  }
  return s;
}

unsigned Link(const char* vs, const char* fs) {
  const unsigned p = glCreateProgram();
  const unsigned v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Deleting an attached shader only marks it; GL frees it when the program itself is deleted, so
  // the program stays usable.
  glDeleteShader(v);
  glDeleteShader(f);
  int ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) throw std::runtime_error("shader program does not link");
  return p;
}

// Six floats per vertex, position then normal. The divisions of v.size() by 6 and the strides in
// MakeMesh depend on this layout.
void Push(std::vector<float>& v, const Vector3& p, const Vector3& n) {
  v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}

// Latitude-longitude sphere of radius 1; `fromLat`..`toLat` in radians from
// the south pole (0) to the north pole (pi) gives a cap when only half is made.
void SphereBand(std::vector<float>& v, std::vector<unsigned>& idx, float fromLat, float toLat, int rings, int segs,
                float yOffset) {
  const unsigned base = static_cast<unsigned>(v.size() / 6);
  for (int r = 0; r <= rings; ++r) {
    const float lat = fromLat + (toLat - fromLat) * static_cast<float>(r) / static_cast<float>(rings);
    // The last column repeats the first position (s = segs is a full turn), so each ring holds
    // segs + 1 vertices and the triangles need no wrap-around.
    for (int s = 0; s <= segs; ++s) {
      const float lon = 2.0f * math::kPi * static_cast<float>(s) / static_cast<float>(segs);
      const Vector3 n(std::sin(lat) * std::cos(lon), -std::cos(lat), std::sin(lat) * std::sin(lon));
      Push(v, n + Vector3(0, yOffset, 0), n);
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segs; ++s) {
      // a lies on ring r and b on the next ring towards toLat. With 20 segments the first quad has
      // a = 0 and b = 21, giving triangles 0, 21, 1 and 1, 21, 22.
      const unsigned a = base + static_cast<unsigned>(r * (segs + 1) + s), b = a + static_cast<unsigned>(segs + 1);
      idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
}

}  // namespace

Renderer::Renderer() {
  program_ = Link(kSolidVertex, kSolidFragment);
  uModel_ = glGetUniformLocation(program_, "uModel");
  uViewProj_ = glGetUniformLocation(program_, "uViewProj");
  uColor_ = glGetUniformLocation(program_, "uColor");
  uLight_ = glGetUniformLocation(program_, "uLight");
  lineProgram_ = Link(kLineVertex, kLineFragment);
  uLineViewProj_ = glGetUniformLocation(lineProgram_, "uViewProj");

  {  // box of side 1, one normal per face
    std::vector<float> v;
    std::vector<unsigned> idx;
    for (int axis = 0; axis < 3; ++axis)
      for (int sign = -1; sign <= 1; sign += 2) {
        Vector3 n(0);
        n[axis] = static_cast<float>(sign);
        // u is chosen across n (Y for the X faces, X for the others), so the cross product is a
        // unit vector and u and w span the face.
        const Vector3 u = axis == 0 ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
        const Vector3 w = glm::cross(n, u);
        const unsigned base = static_cast<unsigned>(v.size() / 6);
        for (int k = 0; k < 4; ++k) {
          // k walks round the square in order, so the two triangles below share the diagonal from
          // corner 0 to corner 2.
          const float a = (k == 1 || k == 2) ? 0.5f : -0.5f, b = (k >= 2) ? 0.5f : -0.5f;
          Push(v, n * 0.5f + u * a + w * b, n);
        }
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
      }
    box_ = MakeMesh(v, idx);
  }
  {
    std::vector<float> v;
    std::vector<unsigned> idx;
    SphereBand(v, idx, 0.0f, math::kPi, 12, 20, 0.0f);
    sphere_ = MakeMesh(v, idx);
  }
  {  // open cylinder of radius 1 from y = -0.5 to 0.5
    std::vector<float> v;
    std::vector<unsigned> idx;
    const int segs = 20;
    for (int s = 0; s <= segs; ++s) {
      const float lon = 2.0f * math::kPi * static_cast<float>(s) / segs;
      const Vector3 n(std::cos(lon), 0, std::sin(lon));
      Push(v, n + Vector3(0, -0.5f, 0), n);
      Push(v, n + Vector3(0, 0.5f, 0), n);
    }
    for (unsigned s = 0; s < static_cast<unsigned>(segs); ++s) {
      const unsigned a = 2 * s;
      idx.insert(idx.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
    }
    cylinder_ = MakeMesh(v, idx);
  }
  {  // upper half sphere of radius 1 centred at the origin
    std::vector<float> v;
    std::vector<unsigned> idx;
    // Latitude pi/2 is the equator and pi the north pole, so the dome points along +Y; DrawSolid
    // mirrors it for the other end.
    SphereBand(v, idx, math::kPi * 0.5f, math::kPi, 6, 20, 0.0f);
    cap_ = MakeMesh(v, idx);
  }
  glGenVertexArrays(1, &lineVao_);
  glGenBuffers(1, &lineVbo_);
  glBindVertexArray(lineVao_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  glEnableVertexAttribArray(0);
  // The VAO remembers this layout together with the buffer bound now, so FlushLines only has to
  // refill lineVbo_. The colour offset assumes that LineVertex stores p first and c right behind
  // it.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(sizeof(Vector3)));
  glBindVertexArray(0);
}

// The context that made these objects must still be current; Viewer therefore resets its renderer
// before it deletes the context.
Renderer::~Renderer() {
  for (Mesh* m : {&box_, &sphere_, &cylinder_, &cap_}) {
    glDeleteVertexArrays(1, &m->vao);
    glDeleteBuffers(1, &m->vbo);
    glDeleteBuffers(1, &m->ebo);
  }
  glDeleteVertexArrays(1, &lineVao_);
  glDeleteBuffers(1, &lineVbo_);
  glDeleteProgram(program_);
  glDeleteProgram(lineProgram_);
}

Renderer::Mesh Renderer::MakeMesh(const std::vector<float>& vertices, const std::vector<unsigned>& indices) {
  Mesh m;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ebo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
               GL_STATIC_DRAW);
  // The element buffer binding is part of the VAO's state, so it must be made while m.vao is bound
  // and left in place until the VAO is unbound; DrawMesh then binds the VAO alone.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)), indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  m.indexCount = static_cast<int>(indices.size());
  return m;
}

void Renderer::BeginFrame(int width, int height, const Color& clear) {
  drawCalls_ = 0;
  glViewport(0, 0, width, height);
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // The scene's frame is left-handed; rather than keep two windings apart, draw both faces.
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
}

void Renderer::SetView(const View& view) { viewProj_ = view.ViewProjection(); }

// Sets uniforms of the program in use, so DrawSolid has to select program_ first.
void Renderer::DrawMesh(const Mesh& m, const Matrix4& model, const Color& c) {
  glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(model));
  glUniform4f(uColor_, c.r, c.g, c.b, c.a);
  glBindVertexArray(m.vao);
  glDrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr);
  ++drawCalls_;
}

void Renderer::DrawSolid(const Solid& s) {
  glUseProgram(program_);
  glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj_));
  // The vector points from the light into the scene, and the shader negates it. An upward face
  // gets 0.30 + 0.15 + 0.60 * 0.81, about 0.94 of its colour; a downward one gets 0.30.
  const Vector3 light = glm::normalize(Vector3(-0.45f, -0.8f, 0.35f));
  glUniform3f(uLight_, light.x, light.y, light.z);
  const Matrix4 model = s.Model();
  switch (s.shape) {
    case SolidShape::Box: DrawMesh(box_, model, s.color); break;
    case SolidShape::Sphere: DrawMesh(sphere_, model, s.color); break;
    case SolidShape::Capsule: {
      // Cylinder between the cap centres, then a half sphere at each end.
      const float length = std::max(s.height - 2.0f * s.radius, 0.0f);
      // Takes the radius out of the model matrix again, so a cap can be moved along the axis and
      // then scaled evenly. Height 2 and radius 0.5 give length 1, cap centres at +0.5 and -0.5,
      // and ends at +1 and -1.
      const Matrix4 base = glm::scale(model, Vector3(1.0f / s.radius, 1.0f, 1.0f / s.radius));
      // At a height of 2 * radius or less the length is 0: the cylinder is left out and the caps
      // meet as a sphere.
      if (length > 0) DrawMesh(cylinder_, glm::scale(model, Vector3(1, length, 1)), s.color);
      DrawMesh(cap_, glm::scale(glm::translate(base, Vector3(0, length * 0.5f, 0)), Vector3(s.radius)), s.color);
      // The negative Y scale turns the dome downwards. It also reverses the triangle winding,
      // which does not matter while BeginFrame keeps face culling off.
      DrawMesh(cap_,
               glm::scale(glm::translate(base, Vector3(0, -length * 0.5f, 0)), Vector3(s.radius, -s.radius, s.radius)),
               s.color);
      break;
    }
  }
}

void Renderer::DrawSolids(const std::vector<Solid>& solids) {
  for (const Solid& s : solids) DrawSolid(s);
}

void Renderer::Line(const Vector3& a, const Vector3& b, const Color& c) {
  lines_.push_back({a, c});
  lines_.push_back({b, c});
}

void Renderer::WireSolid(const Solid& s, const Color& c) {
  const Vector3 p = s.position;
  const Quaternion q = s.rotation;
  if (s.shape == SolidShape::Box) {
    const Vector3 h = s.halfExtents;
    Vector3 corner[8];
    for (int i = 0; i < 8; ++i)
      corner[i] = p + q * Vector3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    // Joins corners whose numbers differ in one bit, starting from the one where it is clear, so
    // each of the 12 edges is drawn once: corner 0 goes to 1, 2 and 4, corner 7 starts none.
    for (int i = 0; i < 8; ++i)
      for (int bit = 1; bit < 8; bit <<= 1)
        if (!(i & bit)) Line(corner[i], corner[i | bit], c);
    return;
  }
  // Spheres and capsules: three rings around the axis, plus the capsule's side lines.
  Vector3 axis = kVectorUp;
  // s.rotation lacks the turn onto the capsule's axis that Model() adds, so the axis is picked
  // from direction here.
  if (s.shape == SolidShape::Capsule) axis = s.direction == 0 ? kVectorRight : s.direction == 2 ? kVectorForward : kVectorUp;
  const float half = s.shape == SolidShape::Capsule ? std::max(s.height * 0.5f - s.radius, 0.0f) : 0.0f;
  // The test avoids a vector parallel to the axis, which would make the cross product below zero.
  const Vector3 u = std::fabs(axis.y) > 0.5f ? kVectorRight : kVectorUp;
  const Vector3 w = glm::cross(axis, u);
  const int n = 16;
  for (float off : {-half, 0.0f, half}) {
    if (s.shape == SolidShape::Sphere && off != 0.0f) continue;
    for (int i = 0; i < n; ++i) {
      const float a0 = 2 * math::kPi * i / n, a1 = 2 * math::kPi * (i + 1) / n;
      Line(p + q * (axis * off + (u * std::cos(a0) + w * std::sin(a0)) * s.radius),
           p + q * (axis * off + (u * std::cos(a1) + w * std::sin(a1)) * s.radius), c);
    }
  }
  for (const Vector3& side : {u, -u, w, -w}) Line(p + q * (axis * half + side * s.radius), p + q * (-axis * half + side * s.radius), c);
}

void Renderer::FlushLines(bool onTop) {
  if (lines_.empty()) return;
  if (onTop) glDisable(GL_DEPTH_TEST);
  glUseProgram(lineProgram_);
  glUniformMatrix4fv(uLineViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj_));
  glBindVertexArray(lineVao_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lines_.size() * sizeof(LineVertex)), lines_.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_LINES, 0, static_cast<int>(lines_.size()));
  ++drawCalls_;
  lines_.clear();
  // Depth testing comes back on whatever onTop was, so solids drawn later still hide one another.
  glEnable(GL_DEPTH_TEST);
}

// Reads the framebuffer bound for reading, so the caller picks the source; Viewer::Draw calls it
// while its off-screen target is bound.
std::vector<uint8_t> Renderer::ReadPixels(int width, int height) const {
  std::vector<uint8_t> rows(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL reads bottom-up; pictures are stored top-down.
  std::vector<uint8_t> out(rows.size());
  const size_t stride = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::copy_n(rows.begin() + static_cast<long>(static_cast<size_t>(height - 1 - y) * stride), stride,
                out.begin() + static_cast<long>(static_cast<size_t>(y) * stride));
  return out;
}

}  // namespace viewer
