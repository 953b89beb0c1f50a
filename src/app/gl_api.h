/*
 * Lists every OpenGL function the renderer calls exactly once, as an X-macro of pointer type and
 * name without the gl prefix, so the GlApi struct and its loader expand the same list and cannot
 * drift apart. GlApi holds one pointer per entry, null until load fills it from a lookup that
 * turns a full name such as glClear into an address. Adding a call takes one new line in the list;
 * the member and its missing-function check in load follow from it.
 */
#pragma once

// The OpenGL 3.3 core functions the renderer uses, loaded through the context's own
// lookup (EGL headless, SDL for the window), so no GL library is linked.

#include "core/result.h"

#include <GL/glcorearb.h>
#include <string>

namespace vorla::app {

// Each entry is X(type, name). The loader prepends gl to the name, so it must be the exact GL name
// minus that prefix, and the type must be that function's pointer type from glcorearb.h, because
// the looked-up address is cast to it without any check.
#define VORLA_GL_FUNCTIONS(X)                                       \
    X(PFNGLGETSTRINGPROC, GetString)                                \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                            \
    X(PFNGLGETERRORPROC, GetError)                                  \
    X(PFNGLCREATESHADERPROC, CreateShader)                          \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                          \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                        \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                            \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                  \
    X(PFNGLDELETESHADERPROC, DeleteShader)                          \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                        \
    X(PFNGLATTACHSHADERPROC, AttachShader)                          \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                            \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                          \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                        \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                              \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)              \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                \
    X(PFNGLGETUNIFORMBLOCKINDEXPROC, GetUniformBlockIndex)          \
    X(PFNGLUNIFORMBLOCKBINDINGPROC, UniformBlockBinding)            \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                    \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                    \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)              \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                              \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                              \
    X(PFNGLBINDBUFFERBASEPROC, BindBufferBase)                      \
    X(PFNGLBUFFERDATAPROC, BufferData)                              \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                        \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                        \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)            \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)    \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)            \
    X(PFNGLGENTEXTURESPROC, GenTextures)                            \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                            \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                        \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                              \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                        \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                        \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                      \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                            \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                            \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                            \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                \
    X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf)                \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                      \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                    \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                    \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)          \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)      \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)              \
    X(PFNGLVIEWPORTPROC, Viewport)                                  \
    X(PFNGLCLEARCOLORPROC, ClearColor)                              \
    X(PFNGLCLEARPROC, Clear)                                        \
    X(PFNGLENABLEPROC, Enable)                                      \
    X(PFNGLDISABLEPROC, Disable)                                    \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                \
    X(PFNGLBLENDEQUATIONPROC, BlendEquation)                        \
    X(PFNGLCOLORMASKPROC, ColorMask)                                \
    X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced)            \
    X(PFNGLREADPIXELSPROC, ReadPixels)                              \
    X(PFNGLFINISHPROC, Finish)                                      \
    X(PFNGLFENCESYNCPROC, FenceSync)                                \
    X(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync)                      \
    X(PFNGLDELETESYNCPROC, DeleteSync)

// The context's function lookup: eglGetProcAddress, SDL_GL_GetProcAddress.
using GlProcLookup = void* (*)(char const* name);

// One function pointer per VORLA_GL_FUNCTIONS entry, called as gl.Name(...). A GlApi returned by
// load has every pointer set; a default-constructed one has all of them null.
struct GlApi {
// Expands to a member such as PFNGLCLEARPROC Clear { nullptr };
#define VORLA_GL_MEMBER(type, name) type name { nullptr };
    VORLA_GL_FUNCTIONS(VORLA_GL_MEMBER)
#undef VORLA_GL_MEMBER

    // Needs a current context; fails naming the first function the context lacks.
    static Result<GlApi, std::string> load(GlProcLookup);
};

}
