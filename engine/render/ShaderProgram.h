#pragma once
// A GLSL ES 1.00 shader program with named attributes and float uniforms.
//
// The standard attributes are "a_position" (vec4), "a_color" (vec4, normalised bytes) and
// "a_texCoord" (vec2) at locations 0, 1 and 2; every program also gets the projection uniform
// "u_projection" (mat4, points to clip space) and the sampler "u_texture" (unit 0).
//     auto* program = ShaderProgram::createWithSources(vertexSource, fragmentSource);
//     program->bindAttributeLocation(ShaderProgram::ATTRIBUTE_NAME_POSITION, ShaderProgram::VERTEX_ATTRIB_POSITION);
//     program->link();
//     program->updateUniforms();
//     program->setUniformFloat("u_blur", 0.01f);
// A program that fails to compile or link logs the GL info log and stays invalid; the renderer
// draws nothing with an invalid program.
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class ShaderProgram : public Ref {
public:
    static constexpr const char* ATTRIBUTE_NAME_POSITION = "a_position";
    static constexpr const char* ATTRIBUTE_NAME_COLOR = "a_color";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
    static constexpr const char* UNIFORM_NAME_PROJECTION = "u_projection";
    static constexpr const char* UNIFORM_NAME_TEXTURE = "u_texture";
    static constexpr unsigned VERTEX_ATTRIB_POSITION = 0;
    static constexpr unsigned VERTEX_ATTRIB_COLOR = 1;
    static constexpr unsigned VERTEX_ATTRIB_TEX_COORD = 2;

    enum class Standard {
        /// Texture × vertex colour: sprites, labels, layers and draw nodes (with the white texture).
        PositionTextureColor,
        /// Vertex colour only.
        PositionColor,
    };
    /// The shared standard program of the current context (linked, uniforms set).
    static ShaderProgram* getStandard(Standard kind);
    /// Forgets the standard programs (the context is going away).
    static void dropStandardPrograms();

    /// Compiles both stages (not yet linked). Always answers an object; check isValid() after link().
    static ShaderProgram* createWithSources(const std::string& vertexSource, const std::string& fragmentSource);
    ~ShaderProgram() override;

    void bindAttributeLocation(const std::string& name, unsigned location);
    /// Binds the three standard attributes that the sources declare, links, looks up the standard
    /// uniforms. False (with the info log in the engine log) on failure.
    bool link();
    /// Sets the standard uniforms (the texture unit; the projection is sent at draw time).
    void updateUniforms();

    /// Stored and sent when the program is next used; unknown names log once and are ignored.
    void setUniformFloat(const std::string& name, float value);
    /// The last value set for the name, or `fallback`.
    float getUniformFloat(const std::string& name, float fallback = 0) const;

    bool isValid() const { return linked_ && program_ != 0; }
    uint32_t getProgramName() const { return program_; }
    const std::string& getInfoLog() const { return infoLog_; }

    /// Renderer hook: glUseProgram, then sends the projection if `generation` is new and any
    /// changed float uniforms.
    void use(const float projection[16], unsigned generation);
    /// Forgets the GL objects (context lost); the program becomes invalid.
    void dropGLObjects();

protected:
    ShaderProgram() = default;

private:
    bool compile(uint32_t shader, const std::string& source, const char* stage);

    struct FloatUniform {
        std::string name;
        int location;
        float value;
        bool dirty;
    };

    uint32_t program_ = 0, vertexShader_ = 0, fragmentShader_ = 0;
    bool compiled_ = false, linked_ = false;
    int projectionLocation_ = -1, textureLocation_ = -1;
    unsigned projectionGeneration_ = 0;
    std::vector<FloatUniform> floats_;
    std::string infoLog_;
};

}  // namespace engine
