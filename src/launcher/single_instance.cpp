#include "launcher/single_instance.h"

#include "jvm/embedding.h"
#include "jvm/jni_attach.h"
#include "jvm/runner.h"
#include "launcher/instance_message.h"
#include "settings/options.h"
#include "settings/prog_args.h"
#include "settings/prog_names.h"
#include "support/log.h"
#include "support/strings.h"

#include <atomic>
#include <cstdlib>

namespace {
const char topic[] = "singleInstance";
// Each failed conversation means that an instance ended meanwhile, so every attempt makes
// progress; the bound only keeps a pathological machine from looping.
const int maxAttempts = 16;
// A later launch gives its instance this long to connect, answer and take the command line;
// an instance gives a sender this long for its whole message, and itself as long for the
// reply. A squatter or a hung instance therefore holds a launch a few seconds at most.
const uint32_t senderBoundMs = 10000;
const uint32_t messageBoundMs = 5000;
const uint32_t replyBoundMs = 5000;

PlatformInstanceEndpoint* endpoint = nullptr;

// What the stages of the instance share; it lives as long as the process.
struct InstanceState {
    JvmParams* params;
    std::atomic<int> stagesReached;
    int hasContract;
    std::atomic<int> serving;
    // Set once the VM is gone or going: command lines are refused from then on.
    std::atomic<int> ending;
    // The record the listener hands command lines with: the application's class and object as
    // references of its own, so that the stages can end and the VM can wait for the
    // application's threads as without the option.
    JvmParams listener;
};
InstanceState state;

// Our own topic: a plain "-doLog" leaves these lines out, as it leaves the splash out.
void trace(const char* label, const char* text) {
    if (isLogTopicNamed(topic))
        logString(label, text);
}

// Whenever logging is on: a launch that gave up on its instance says so to a plain "-doLog".
void tell(const char* label, const char* text) {
    if (isLoggingOn())
        logString(label, text);
}

void decline(const char* why) {
    trace("-singleInstance ignored", why);
    platformStopInstanceEndpoint(endpoint);
}

enum Conversation { delivered, refused, lost, stalled, closing };

// A transfer's result as the conversation's: the peer ended (lost) or the deadline passed.
Conversation failed(int result) {
    return result < 0 ? stalled : lost;
}

Conversation converse(PlatformInstanceConnection* connection, const unsigned char* message,
                      size_t size) {
    unsigned char hello[instanceHelloSize];
    // An instance that stops before it is ready closes without a hello.
    int result = platformReceiveInstanceBytes(connection, hello, sizeof hello);
    if (result != 1)
        return failed(result);
    if (!checkInstanceHello(hello))
        return refused;
    result = platformSendInstanceBytes(connection, message, size);
    if (result != 1)
        return failed(result);
    char reply = 0;
    result = platformReceiveInstanceBytes(connection, &reply, 1);
    if (result != 1)
        return failed(result);
    if (reply == instanceReplyEnding)
        return closing;
    return reply == instanceReplyTaken ? delivered : refused;
}

// The message for this launch: the current directory and what main would receive.
unsigned char* buildMessage(size_t* size) {
    char* dir = platformGetCurrentDir();
    int count = progArgs.count > 1 ? progArgs.count - 1 : 0;
    unsigned char* message =
        dir ? encodeInstanceMessage(dir, count, progArgs.items + 1, size) : nullptr;
    free(dir);
    return message;
}

// One connection: hello, the message, processCmdLine, the reply. The hello and the whole
// message come within the connection's first deadline.
void serveConnection(PlatformInstanceConnection* connection) {
    unsigned char hello[instanceHelloSize];
    encodeInstanceHello(hello);
    if (platformSendInstanceBytes(connection, hello, sizeof hello) != 1)
        return;
    unsigned char header[instanceHeaderSize];
    int result = platformReceiveInstanceBytes(connection, header, sizeof header);
    if (result != 1) {
        trace("Refused a connection",
              result < 0 ? "no command line came in time" : "no command line came");
        return;
    }
    const char* why = "";
    uint32_t size = decodeInstanceHeader(header, &why);
    unsigned char* body = size ? (unsigned char*)malloc(size) : nullptr;
    if (size && !body)
        why = "no memory for the message";
    if (body && (result = platformReceiveInstanceBytes(connection, body, size)) != 1)
        why = result < 0 ? "the message did not come in time" : "the message ended early";
    int count = 0;
    char** elements = body && !*why ? decodeInstanceBody(body, size, &count, &why) : nullptr;
    free(body);
    if (!elements) {
        trace("Refused a message", why);
        const char reply = instanceReplyRefused;
        platformSendInstanceBytes(connection, &reply, 1);
        return;
    }
    trace("Command line from", elements[0]);
    // Acknowledged only once processCmdLine has returned; an instance that is ending takes
    // nothing and lets its name go first, so that the sender becomes the instance.
    result = state.ending ? -1 : deliverJvmProcessCmdLine(&state.listener, count, elements);
    freeInstanceElements(count, elements);
    if (result < 0) {
        state.ending = 1;
        trace("Refused a command line", "the instance is ending");
        platformStopInstanceEndpoint(endpoint);
    } else if (result == 0) {
        trace("Refused a command line", "processCmdLine could not be called");
    }
    platformSetInstanceDeadline(connection, replyBoundMs);
    const char reply = result > 0   ? instanceReplyTaken
                       : result < 0 ? instanceReplyEnding
                                    : instanceReplyRefused;
    platformSendInstanceBytes(connection, &reply, 1);
}

uint32_t listenerThread(void*) {
    for (;;) {
        PlatformInstanceConnection* connection = nullptr;
        const char* why = "";
        int accepted =
            platformAcceptInstanceConnection(endpoint, messageBoundMs, &connection, &why);
        if (accepted < 0)
            return 0;
        if (accepted == 0) {
            trace("Refused a connection", why);
            continue;
        }
        serveConnection(connection);
        platformCloseInstanceConnection(connection);
    }
}

// Whether the main class offers createApplication; on the runner's thread, before main.
int offersCreateApplication(JvmParams* params) {
    JNIEnv* env = nullptr;
    if (!params->jvm || !params->mainClass ||
        params->jvm->GetEnv((void**)&env, JNI_VERSION_1_4) != JNI_OK)
        return 0;
    jmethodID method = env->GetStaticMethodID(params->mainClass, "createApplication",
                                              "([Ljava/lang/String;)[Ljava/lang/Object;");
    env->ExceptionClear();
    return method != nullptr;
}

// The application object exists (stage 2 is parked on createApplWaiter, on this thread):
// keep it for the listener, start listening, release stage 2.
void applicationCreated(JvmParams* params) {
    JNIEnv* env = nullptr;
    if (params->jvm->GetEnv((void**)&env, JNI_VERSION_1_4) == JNI_OK &&
        env->GetMethodID(params->mainClass, "processCmdLine", "([Ljava/lang/String;)V")) {
        state.listener.jvm = params->jvm;
        state.listener.mainClass = (jclass)env->NewGlobalRef(params->mainClass);
        state.listener.mainClassInstance = env->NewGlobalRef(params->mainClassInstance);
        if (state.listener.mainClass && state.listener.mainClassInstance &&
            platformStartThread(listenerThread, nullptr)) {
            state.serving = 1;
            trace("Taking command lines at", platformInstanceEndpointName(endpoint));
        }
    }
    if (env)
        env->ExceptionClear();
    platformSetEvent(params->createApplWaiter);
}

// Stage 2 on a thread of its own; it returns once released or after a failure (which the
// bridge has logged). Then stage 1 may end.
uint32_t createApplicationStage(void*) {
    JvmParams* params = state.params;
    invokeJvmCreateApplication(params);
    if (!state.serving)
        decline("the application object takes no command lines (createApplication failed or "
                "processCmdLine is missing)");
    platformSetEvent(params->mainWaiter);
    return 0;
}

void stageReached(void* waiter) {
    InstanceState* s = static_cast<InstanceState*>(waiter);
    JvmParams* params = s->params;
    int stage = ++s->stagesReached;
    if (stage == 1) {
        // Before main: an application without the contract never makes anyone wait for it.
        s->hasContract = offersCreateApplication(params);
        if (!s->hasContract)
            decline("the main class has no createApplication(String[])");
    } else if (stage == 2) {
        if (!s->hasContract || !platformStartThread(createApplicationStage, nullptr)) {
            if (s->hasContract)
                decline("cannot start a thread");
            platformSetEvent(params->mainWaiter);
        }
    } else if (stage == 3) {
        applicationCreated(params);
    }
}
} // namespace

int handOverToRunningInstance() {
    if (!hasOption("-singleInstance"))
        return 0;
    getProgBaseDir();
    // One endpoint however the installation's path was typed (case, 8.3 names, links).
    char* installDir = platformCanonicalPath(progBaseDir);
    char* name = installDir ? instanceEndpointName(progEndName, installDir) : nullptr;
    free(installDir);
    size_t size = 0;
    unsigned char* message = name ? buildMessage(&size) : nullptr;
    if (!message) {
        trace("-singleInstance ignored", "the command line is too long to hand over");
        free(name);
        return 0;
    }
    int handedOver = 0;
    for (int attempt = 0; attempt < maxAttempts && !endpoint && !handedOver; attempt++) {
        PlatformInstanceConnection* connection = nullptr;
        const char* why = "";
        PlatformInstanceRole role =
            platformOpenInstanceEndpoint(name, senderBoundMs, &connection, &endpoint, &why);
        if (role == platformInstanceUnavailable) {
            tell("-singleInstance ignored", why);
            break;
        }
        if (role == platformInstanceOwner) {
            trace("Instance endpoint", platformInstanceEndpointName(endpoint));
            break;
        }
        Conversation outcome = converse(connection, message, size);
        platformCloseInstanceConnection(connection);
        if (outcome == delivered) {
            trace("Command line handed to the running instance", name);
            handedOver = 1;
        } else if (outcome == refused) {
            trace("The running instance refused the command line", "starting on its own");
            break;
        } else if (outcome == stalled) {
            tell("-singleInstance ignored",
                 "the running instance did not answer within 10 seconds: starting on its own");
            break;
        } else if (outcome == closing) {
            trace("The running instance is ending", "trying again");
            // It lets its name go right after its reply.
            platformSleep(20);
        } else {
            trace("The instance ended before it took the command line", "trying again");
        }
    }
    free(message);
    free(name);
    return handedOver;
}

int isInstanceOwner() {
    return endpoint != nullptr;
}

int runAsInstance(JvmParams* params) {
    state.params = params;
    params->waiter = &state;
    params->notifyWaiter = stageReached;
    runMainThreadAnyMain(params);
    if (!state.stagesReached)
        decline("the application did not start");
    // As without the option: the process ends once the application's last thread has, and
    // the instance takes command lines until then.
    JavaVM* jvm = params->jvm;
    if (jvm && state.stagesReached >= 2) {
        trace("Waiting for the application's threads", "then the JVM is destroyed");
        jvm->DestroyJavaVM();
    }
    state.ending = 1;
    platformStopInstanceEndpoint(endpoint);
    return 0;
}
