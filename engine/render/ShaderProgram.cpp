/*
 * Builds GLSL programs and drives their GL state from creation to drawing. createWithSources
 * compiles both stages, link fixes attribute slots and looks up uniforms, updateUniforms sets the
 * texture unit, and use sends what changed just before a draw. Float values are stored in the
 * object first, so they can be set before linking. Changes that affect triangles already collected
 * flush the shared Renderer first. The two standard programs are cached until dropStandardPrograms
 * empties the cache.
 */
#include "engine/render/ShaderProgram.h"

#include <GLES2/gl2.h>

#include <array>

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

// Both standard programs use this stage. The colour-only fragment stage doesn't read v_texCoord,
// which GLSL allows. lowp is enough for v_fragmentColor because normalised colours stay within 0
// to 1.
const char* kStandardVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_projection;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_projection * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// With the white texture the sample is 1 in every channel, so the vertex colour comes out
// unchanged and untextured shapes can share batches with sprites.
const char* kTextureColorFragment = R"(
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = v_fragmentColor * texture2D(u_texture, v_texCoord);
}
)";

const char* kColorFragment = R"(
precision mediump float;
varying lowp vec4 v_fragmentColor;
void main() {
    gl_FragColor = v_fragmentColor;
}
)";

// Slots are indexed by the Standard enum's value, so the array size must grow with that enum.
std::array<RefPtr<ShaderProgram>, 2>& standardPrograms() {
    static std::array<RefPtr<ShaderProgram>, 2> programs;
    return programs;
}

}  // namespace

// Creates the program on first request and keeps it in its slot; later calls return the same
// object without compiling again.
ShaderProgram* ShaderProgram::getStandard(Standard kind) {
    auto& slot = standardPrograms()[static_cast<size_t>(kind)];
    if (!slot) {
        ShaderProgram* program = createWithSources(
            kStandardVertex, kind == Standard::PositionTextureColor ? kTextureColorFragment : kColorFragment);
        program->link();
        program->updateUniforms();
        slot = program;
    }
    return slot.get();
}

ShaderProgram* ShaderProgram::createWithSources(const std::string& vertexSource, const std::string& fragmentSource) {
    // The constructor is protected, so a local subclass is what lets this static function create
    // an object.
    struct Creatable : ShaderProgram {};
    auto* program = new Creatable();
    // The caller gets an autoreleased object and must retain it to keep it.
    program->autorelease();
    if (!Renderer::getInstance().hasContext()) {
        log("WARNING: ShaderProgram: no GL context; the program draws nothing");
        return program;
    }
    program->vertexShader_ = glCreateShader(GL_VERTEX_SHADER);
    program->fragmentShader_ = glCreateShader(GL_FRAGMENT_SHADER);
    // Both stages are compiled before the results are combined, so errors in each reach the log in
    // one run.
    bool vertexOk = program->compile(program->vertexShader_, vertexSource, "vertex");
    bool fragmentOk = program->compile(program->fragmentShader_, fragmentSource, "fragment");
    program->compiled_ = vertexOk && fragmentOk;
    program->program_ = glCreateProgram();
    glAttachShader(program->program_, program->vertexShader_);
    glAttachShader(program->program_, program->fragmentShader_);
    return program;
}

// Without a context there is nothing to delete from, so the GL calls are skipped. After
// dropGLObjects the names are 0 and nothing is deleted either.
ShaderProgram::~ShaderProgram() {
    if (!Renderer::getInstance().hasContext()) return;
    if (program_) glDeleteProgram(program_);
    if (vertexShader_) glDeleteShader(vertexShader_);
    if (fragmentShader_) glDeleteShader(fragmentShader_);
}

bool ShaderProgram::compile(uint32_t shader, const std::string& source, const char* stage) {
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) return true;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating NUL, so the string is sized to hold it and the
    // loop below strips it along with trailing newlines.
    std::string info(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0) glGetShaderInfoLog(shader, length, nullptr, info.data());
    while (!info.empty() && (info.back() == '\0' || info.back() == '\n')) info.pop_back();
    infoLog_ += info;
    log("WARNING: ShaderProgram: the %s shader failed to compile: %s", stage, info.c_str());
    return false;
}

void ShaderProgram::bindAttributeLocation(const std::string& name, unsigned location) {
    if (program_) glBindAttribLocation(program_, location, name.c_str());
}

bool ShaderProgram::link() {
    if (!program_ || !compiled_) return false;
    // Standard names not bound explicitly get their standard slots.
    const std::pair<const char*, unsigned> standard[] = {{ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION},
                                                         {ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR},
                                                         {ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD}};
    // Attribute bindings take effect only at the next link, so these calls must precede
    // glLinkProgram.
    for (auto& [name, location] : standard) glBindAttribLocation(program_, location, name);
    glLinkProgram(program_);
    GLint status = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &length);
        std::string info(length > 0 ? size_t(length) : 0, '\0');
        if (length > 0) glGetProgramInfoLog(program_, length, nullptr, info.data());
        while (!info.empty() && (info.back() == '\0' || info.back() == '\n')) info.pop_back();
        infoLog_ += info;
        log("WARNING: ShaderProgram: the program failed to link: %s", info.c_str());
        return false;
    }
    linked_ = true;
    // A uniform the sources don't use gives -1. The colour-only program has no sampler, so
    // updateUniforms sends nothing for it.
    projectionLocation_ = glGetUniformLocation(program_, UNIFORM_NAME_PROJECTION);
    textureLocation_ = glGetUniformLocation(program_, UNIFORM_NAME_TEXTURE);
    // Floats set before linking were stored with location -1; they get their real location here
    // and, still dirty, go out at the first use.
    for (auto& uniform : floats_) uniform.location = glGetUniformLocation(program_, uniform.name.c_str());
    return true;
}

void ShaderProgram::updateUniforms() {
    if (!isValid()) return;
    // The renderer's counter starts at 1, so 0 stands for a projection not yet sent.
    projectionGeneration_ = 0;  // the projection goes out at the next use
    if (textureLocation_ >= 0) {
        Renderer::getInstance().flush();  // before the current program changes under the batch
        glUseProgram(program_);
        glUniform1i(textureLocation_, 0);
    }
}

void ShaderProgram::setUniformFloat(const std::string& name, float value) {
    for (auto& uniform : floats_)
        if (uniform.name == name) {
            // Setting an unchanged value neither flushes nor marks anything, so repeating it every
            // frame doesn't split batches.
            if (uniform.value != value) {
                // The renderer's collected triangles were meant to draw with the old value.
                Renderer::getInstance().flush();
                uniform.value = value;
                uniform.dirty = true;
            }
            return;
        }
    int location = linked_ ? glGetUniformLocation(program_, name.c_str()) : -1;
    if (linked_ && location < 0) log("Warning: ShaderProgram: the program has no uniform named %s", name.c_str());
    // GL starts uniforms at 0, so triangles collected so far must be drawn before the first value
    // replaces it.
    Renderer::getInstance().flush();
    // Unknown names are stored too, with location -1. Later calls find the entry above, which is
    // why the warning appears once.
    floats_.push_back({name, location, value, true});
}

// Reads the stored copy, not GL, so it also answers for values not sent yet.
float ShaderProgram::getUniformFloat(const std::string& name, float fallback) const {
    for (auto& uniform : floats_)
        if (uniform.name == name) return uniform.value;
    return fallback;
}

// GL keeps uniform values per program, so only changes are sent. A program that last drew at
// generation 3 and is used at 5 gets the matrix once, then none until the number changes again.
// glUseProgram comes first because glUniform calls act on the current program.
void ShaderProgram::use(const float projection[16], unsigned generation) {
    if (!isValid()) return;
    glUseProgram(program_);
    if (generation != projectionGeneration_ && projectionLocation_ >= 0) {
        // GLES 2 accepts only GL_FALSE for transpose, so the matrix must already be column-major.
        glUniformMatrix4fv(projectionLocation_, 1, GL_FALSE, projection);
        projectionGeneration_ = generation;
    }
    for (auto& uniform : floats_)
        if (uniform.dirty) {
            if (uniform.location >= 0) glUniform1f(uniform.location, uniform.value);
            uniform.dirty = false;
        }
}

// Zeroes the names without deleting, so the destructor can't later delete a new context's object
// that reuses a number. Stored float values stay.
void ShaderProgram::dropGLObjects() {
    program_ = vertexShader_ = fragmentShader_ = 0;
    linked_ = compiled_ = false;
}

void ShaderProgram::dropStandardPrograms() {
    for (auto& program : standardPrograms()) {
        // Others may still hold the program, so it is made invalid before the cache lets go of it.
        if (program) program->dropGLObjects();
        program = nullptr;
    }
}

}  // namespace engine
