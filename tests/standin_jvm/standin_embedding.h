// The stand-in's part for the embedding entry points (standin_embedding.cpp).
#pragma once

#include <jni.h>

// Wraps slots that fillEnvTable has filled and adds the calls the embedding stages make; call
// it after fillEnvTable.
void fillEmbeddingFunctions(JNINativeInterface_* table);
