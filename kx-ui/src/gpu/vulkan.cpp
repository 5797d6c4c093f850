// Vulkan 1.3 back end of the GPU interface.
//
// Synchronisation is deliberately simple: our own textures live in the
// general layout for their whole life, every command buffer starts with one
// full memory barrier (which orders it after everything submitted before),
// and queue writes are staged into an upload command buffer that is submitted
// ahead of the next batch. Swap-chain images are the only images whose layout
// changes, inside the render pass that draws them. Every submission keeps the
// objects its commands use, and the staging memory, until its fence signals.
#include "kx/ui/gpu/vulkan.hpp"

// Vulkan structures are filled by naming their type and setting the fields that
// matter; the rest are meant to stay zero.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <sched.h>
#include <shaderc/shaderc.h>
#include <vulkan/vulkan.h>

namespace kx::ui::gpu {
namespace {

using Ref = std::shared_ptr<const void>;

// Maps a result code to a static string, so callers may keep or concatenate the pointer without
// owning it. Codes with no case of their own, including harmless ones such as VK_INCOMPLETE, come
// out as the generic text.
const char* result_name(VkResult r) {
    switch (r) {
        case VK_SUCCESS: return "VK_SUCCESS";
        case VK_NOT_READY: return "VK_NOT_READY";
        case VK_TIMEOUT: return "VK_TIMEOUT";
        case VK_SUBOPTIMAL_KHR: return "VK_SUBOPTIMAL_KHR";
        case VK_ERROR_OUT_OF_HOST_MEMORY: return "VK_ERROR_OUT_OF_HOST_MEMORY";
        case VK_ERROR_OUT_OF_DEVICE_MEMORY: return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
        case VK_ERROR_INITIALIZATION_FAILED: return "VK_ERROR_INITIALIZATION_FAILED";
        case VK_ERROR_DEVICE_LOST: return "VK_ERROR_DEVICE_LOST";
        case VK_ERROR_LAYER_NOT_PRESENT: return "VK_ERROR_LAYER_NOT_PRESENT";
        case VK_ERROR_EXTENSION_NOT_PRESENT: return "VK_ERROR_EXTENSION_NOT_PRESENT";
        case VK_ERROR_FEATURE_NOT_PRESENT: return "VK_ERROR_FEATURE_NOT_PRESENT";
        case VK_ERROR_INCOMPATIBLE_DRIVER: return "VK_ERROR_INCOMPATIBLE_DRIVER";
        case VK_ERROR_SURFACE_LOST_KHR: return "VK_ERROR_SURFACE_LOST_KHR";
        case VK_ERROR_OUT_OF_DATE_KHR: return "VK_ERROR_OUT_OF_DATE_KHR";
        case VK_ERROR_NATIVE_WINDOW_IN_USE_KHR: return "VK_ERROR_NATIVE_WINDOW_IN_USE_KHR";
        default: return "VkResult error";
    }
}

// Must stay the exact inverse of from_vk_format: textures, views, pipelines and the swap chain all
// pass through here, and a view or pipeline whose format differs from its image's would be
// invalid.
VkFormat vk_format(TextureFormat f) {
    switch (f) {
        case TextureFormat::Rgba8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
        case TextureFormat::Rgba8UnormSrgb: return VK_FORMAT_R8G8B8A8_SRGB;
        case TextureFormat::Bgra8Unorm: return VK_FORMAT_B8G8R8A8_UNORM;
        case TextureFormat::Bgra8UnormSrgb: return VK_FORMAT_B8G8R8A8_SRGB;
        // Vulkan names packed formats from the highest bit down, so A2B10G10R10 keeps red in the
        // lowest ten bits and alpha in the top two, despite the reversed look of the name.
        case TextureFormat::Rgb10a2Unorm: return VK_FORMAT_A2B10G10R10_UNORM_PACK32;
        case TextureFormat::Rgba16Float: return VK_FORMAT_R16G16B16A16_SFLOAT;
    }
    // Reached only when f holds a value that matches no case. A new TextureFormat needs a case
    // here as well as in from_vk_format and format_name.
    return VK_FORMAT_UNDEFINED;
}

// Inverse of vk_format, used to filter what a surface offers. A format this interface cannot
// express gives nullopt, and VkSurfaceImpl::formats then leaves it out of its list.
std::optional<TextureFormat> from_vk_format(VkFormat f) {
    switch (f) {
        case VK_FORMAT_R8G8B8A8_UNORM: return TextureFormat::Rgba8Unorm;
        case VK_FORMAT_R8G8B8A8_SRGB: return TextureFormat::Rgba8UnormSrgb;
        case VK_FORMAT_B8G8R8A8_UNORM: return TextureFormat::Bgra8Unorm;
        case VK_FORMAT_B8G8R8A8_SRGB: return TextureFormat::Bgra8UnormSrgb;
        case VK_FORMAT_A2B10G10R10_UNORM_PACK32: return TextureFormat::Rgb10a2Unorm;
        case VK_FORMAT_R16G16B16A16_SFLOAT: return TextureFormat::Rgba16Float;
        default: return std::nullopt;
    }
}

// ---------------------------------------------------------------- instance

struct InstanceCore {
    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    // Optional receiver of validation text. It is set before the instance is created because
    // debug_callback can already run during vkCreateInstance.
    std::function<void(const std::string&)> on_message;
    bool surfaces = false;  // VK_KHR_surface is on, so devices may present

    ~InstanceCore() {
        if (messenger != VK_NULL_HANDLE) {
            // The destroy function belongs to an extension, so it is looked up through the
            // instance instead of being linked directly. This has to happen while the instance
            // still exists, which is why the messenger goes first.
            auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
                vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
            if (destroy != nullptr) destroy(instance, messenger, nullptr);
        }
        if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
    }
};

// Receives validation messages; user is the raw InstanceCore pointer given at creation, valid
// because the messenger is destroyed in that object's own destructor. Each message goes to stderr,
// and also to on_message when one is set.
VKAPI_ATTR VkBool32 VKAPI_CALL debug_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                              VkDebugUtilsMessageTypeFlagsEXT,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
    // The severity bits grow with importance, so a plain comparison drops the verbose and info
    // levels and keeps warnings and errors.
    if (severity < VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) return VK_FALSE;
    const std::string text = data != nullptr && data->pMessage != nullptr ? data->pMessage : "(no message)";
    auto* core = static_cast<InstanceCore*>(user);
    fmt::print(stderr, "vulkan validation: {}\n", text);
    if (core->on_message) core->on_message(text);
    // VK_FALSE lets the Vulkan call that raised the message carry on; VK_TRUE would ask the layer
    // to abort it.
    return VK_FALSE;
}

// ---------------------------------------------------------------- device core

struct StagingChunk {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    std::uint8_t* mapped = nullptr;
    VkDeviceSize size = 0;
    // Bytes handed out so far, counted from the start of the buffer. Core::stage advances it and
    // take_chunk resets it when the chunk is used again.
    VkDeviceSize used = 0;
};

// Everything one queue submission needs until its fence signals. Core::retire gives the parts
// back: command buffers are freed, staging chunks, semaphores and the fence return to their free
// lists, and refs are dropped last.
struct InFlight {
    VkFence fence = VK_NULL_HANDLE;
    std::vector<VkCommandBuffer> commands;
    // Type-erased owners of the buffers, textures, pipelines and swap chains the commands mention.
    // A shared_ptr to const void still runs the right destructor, so one list can hold any kind of
    // object.
    std::vector<Ref> refs;
    std::vector<StagingChunk> staging;
    std::vector<VkSemaphore> semaphores;  // acquire semaphores to recycle
    // Marks submissions that draw to a swap-chain image, so that VkSurfaceImpl::acquire can count
    // them and limit how far the CPU runs ahead.
    bool presents = false;
};

// State shared by the device, the queue, the surface and every resource. Resources hold it through
// CorePtr, so the VkDevice outlives each handle created from it. Nothing here takes a lock, so all
// objects that share one Core must be used by one thread at a time.
struct Core {
    std::shared_ptr<InstanceCore> instance;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    std::uint32_t family = 0;
    VkPhysicalDeviceMemoryProperties memory{};
    VkCommandPool pool = VK_NULL_HANDLE;
    shaderc_compiler_t compiler = nullptr;
    Limits limits;
    ErrorHandler handler;
    DeviceLostCallback lost_callback;
    // Once true it stays true. Most entry points then return early or hand out objects with null
    // handles, and the submissions still in flight are left for wait_idle to release.
    bool lost = false;

    // Oldest submission at the front. Poll stops at the first one that has not finished, so
    // entries must be added in the order in which they were submitted.
    std::deque<InFlight> in_flight;
    std::vector<VkFence> free_fences;
    std::vector<VkSemaphore> free_semaphores;
    std::vector<StagingChunk> free_staging;
    // Chunks that filled up since the last submission. Commands already recorded in the upload
    // buffer still read from them, so they cannot go to free_staging until they have travelled
    // with a submission and its fence has signalled.
    std::vector<StagingChunk> used_staging;
    StagingChunk current_staging;
    // Command buffer that gathers writes, texture set-up and read-back copies between submissions.
    // It is null until the first of these asks for it through upload_buffer, and null again after
    // submit has taken it.
    VkCommandBuffer upload = VK_NULL_HANDLE;
    std::vector<Ref> upload_refs;

    void report(const std::string& op, const std::string& message) {
        if (handler) {
            handler(op, message);
        } else {
            fmt::print(stderr, "GPU error in {}: {}\n", op, message);
        }
    }
    // False (and reported) when r is an error; marks the device lost on loss.
    bool check(VkResult r, const char* op) {
        if (r >= 0) return true;
        // Loss is recorded before the error is reported, so an error handler that asks the device
        // already sees lost() return true.
        if (r == VK_ERROR_DEVICE_LOST) mark_lost(op, result_name(r));
        report(op, result_name(r));
        return false;
    }
    // The first loss tells the callback; later ones find the device lost already.
    void mark_lost(const std::string& op, const std::string& message) {
        if (lost) return;
        lost = true;
        // The callback is moved out of the member before it runs, which frees whatever it captured
        // afterwards and rules out a second call even if it leads back into this code.
        if (auto callback = std::exchange(lost_callback, {})) callback(op, message);
    }

    // Picks the first memory type that the resource permits and that has all wanted flags. With
    // bits = 0b0110, type 0 is skipped, and type 1 wins over type 2 if both qualify. A wanted
    // value of 0 accepts any permitted type.
    std::optional<std::uint32_t> memory_type(std::uint32_t bits, VkMemoryPropertyFlags wanted) const {
        for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i)
            if ((bits & (1u << i)) != 0 && (memory.memoryTypes[i].propertyFlags & wanted) == wanted) return i;
        return std::nullopt;
    }

    // Returns memory for one resource, not yet bound; the caller owns it. VK_NULL_HANDLE means
    // failure and has already been reported under op.
    VkDeviceMemory allocate(VkMemoryRequirements req, VkMemoryPropertyFlags wanted, const char* op) {
        auto type = memory_type(req.memoryTypeBits, wanted);
        // The wanted properties are a preference: when no permitted type has them, any type the
        // resource accepts is tried before giving up.
        if (!type) type = memory_type(req.memoryTypeBits, 0);
        if (!type) {
            report(op, "no suitable memory type");
            return VK_NULL_HANDLE;
        }
        VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        info.allocationSize = req.size;
        info.memoryTypeIndex = *type;
        VkDeviceMemory mem = VK_NULL_HANDLE;
        if (!check(vkAllocateMemory(device, &info, nullptr, &mem), op)) return VK_NULL_HANDLE;
        return mem;
    }

    // Returns a buffer that is already recording and has its opening barrier in place. The caller
    // must end it and either submit or free it. On failure the error is reported and the result is
    // null, which callers have to allow for.
    VkCommandBuffer new_command_buffer() {
        VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        info.commandPool = pool;
        info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        info.commandBufferCount = 1;
        VkCommandBuffer cb = VK_NULL_HANDLE;
        if (!check(vkAllocateCommandBuffers(device, &info, &cb), "create_command_encoder")) return VK_NULL_HANDLE;
        VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        // Each command buffer is submitted once and then freed by retire, never replayed, so the
        // driver may optimise for a single use.
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(cb, &begin);
        full_barrier(cb);
        return cb;
    }

    static void full_barrier(VkCommandBuffer cb) {
        VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
        // Only earlier writes have to be made available; earlier reads need ordering alone, which
        // the stage masks already give. The destination covers reads and writes so that any later
        // command sees the results of earlier work.
        barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &barrier,
                             0, nullptr, 0, nullptr);
    }

    // Creates the upload buffer on first use and returns the same one until submit takes it.
    // Writes therefore reach the GPU in the order in which they were made, ahead of the command
    // buffers submitted with them.
    VkCommandBuffer upload_buffer() {
        if (upload == VK_NULL_HANDLE) upload = new_command_buffer();
        return upload;
    }

    // Room for `size` bytes of staging memory, valid until the next submission completes.
    std::pair<StagingChunk*, VkDeviceSize> stage(VkDeviceSize size) {
        // Rounds up to the next multiple of 16: used = 10 gives (10 + 15) & ~15 = 16, while 16
        // stays 16. Buffer-to-image copies need offsets aligned to the texel size, and 16 is a
        // multiple of every texel size used here.
        const VkDeviceSize aligned = (current_staging.used + 15) & ~VkDeviceSize{15};
        if (current_staging.buffer == VK_NULL_HANDLE || aligned + size > current_staging.size) {
            // The full chunk is set aside and not released, because commands recorded earlier in
            // this batch still copy from it.
            if (current_staging.buffer != VK_NULL_HANDLE) used_staging.push_back(current_staging);
            // A chunk has at least 4 MiB (4u << 20 = 4194304 bytes) so that many small writes
            // share one. A larger request gets a chunk of exactly its own size.
            current_staging = take_chunk(std::max<VkDeviceSize>(size, 4u << 20));
            if (current_staging.buffer == VK_NULL_HANDLE) return {nullptr, 0};
        }
        // Computed again because current_staging may have just been replaced; a new chunk has used
        // = 0 and so starts at offset 0. Within an old chunk with used = 10, a 100-byte request
        // gets offset 16 and leaves used at 116.
        const VkDeviceSize offset = (current_staging.used + 15) & ~VkDeviceSize{15};
        current_staging.used = offset + size;
        // The pointer refers to the member itself, not to a particular chunk: the next call to
        // stage may put another chunk there and a submission empties it. Use it at once, or copy
        // the struct as read_back does.
        return {&current_staging, offset};
    }

    // Takes the first free chunk that is large enough, or creates and maps a new one. With free
    // chunks of 4 and 16 MiB, a request for 8 MiB gets the larger one. An empty chunk with a null
    // buffer signals failure.
    StagingChunk take_chunk(VkDeviceSize size) {
        for (auto it = free_staging.begin(); it != free_staging.end(); ++it) {
            if (it->size >= size) {
                StagingChunk c = *it;
                free_staging.erase(it);
                c.used = 0;
                return c;
            }
        }
        StagingChunk c;
        VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
        info.size = size;
        // Both directions are needed, as the same chunks feed writes to the GPU and receive pixels
        // in read_back.
        info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        if (!check(vkCreateBuffer(device, &info, nullptr, &c.buffer), "write_buffer")) return {};
        VkMemoryRequirements req;
        vkGetBufferMemoryRequirements(device, c.buffer, &req);
        c.memory =
            allocate(req, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, "write_buffer");
        if (c.memory == VK_NULL_HANDLE) {
            vkDestroyBuffer(device, c.buffer, nullptr);
            return {};
        }
        vkBindBufferMemory(device, c.buffer, c.memory, 0);
        void* mapped = nullptr;
        // The mapping is kept until the memory is freed, which ends it implicitly; there is no
        // matching unmap in destroy_chunk.
        vkMapMemory(device, c.memory, 0, VK_WHOLE_SIZE, 0, &mapped);
        c.mapped = static_cast<std::uint8_t*>(mapped);
        c.size = size;
        return c;
    }

    // Called only from the destructor of Core. Until then chunks circulate between the free list
    // and the submissions, so staging memory stays at the peak that was needed at once.
    void destroy_chunk(StagingChunk& c) {
        if (c.buffer == VK_NULL_HANDLE) return;
        vkDestroyBuffer(device, c.buffer, nullptr);
        vkFreeMemory(device, c.memory, nullptr);
        c = {};
    }

    // Returns the parts of a finished submission to their pools. It may run only when the GPU is
    // done with them: after the fence has signalled or the device is idle.
    void retire(InFlight& f) {
        if (!f.commands.empty())
            vkFreeCommandBuffers(device, pool, static_cast<std::uint32_t>(f.commands.size()), f.commands.data());
        for (auto& c : f.staging) free_staging.push_back(c);
        // These semaphores were waited on by the finished submission, and that wait reset them, so
        // they can be handed to a new acquire.
        for (auto s : f.semaphores) free_semaphores.push_back(s);
        if (f.fence != VK_NULL_HANDLE) {
            // Reset here so that free_fences holds only unsignalled fences; take_fence passes them
            // straight to vkQueueSubmit, which requires that state.
            vkResetFences(device, 1, &f.fence);
            free_fences.push_back(f.fence);
        }
        // Dropped last, after the command buffers that mention these objects have been freed.
        // Releasing a reference may destroy textures, pipelines or even a whole swap chain.
        f.refs.clear();
    }

    // Releases every submission the GPU has finished; with `wait`, the oldest first.
    void poll(bool wait_oldest = false) {
        while (!in_flight.empty()) {
            InFlight& f = in_flight.front();
            VkResult r = vkGetFenceStatus(device, f.fence);
            if (r == VK_NOT_READY && wait_oldest) {
                // The limit is in nanoseconds, so this waits at most five seconds. A timeout is
                // not an error: the function returns with the entry still queued.
                r = vkWaitForFences(device, 1, &f.fence, VK_TRUE, 5'000'000'000ull);
                wait_oldest = false;
            }
            if (r == VK_NOT_READY || r == VK_TIMEOUT) return;
            if (r != VK_SUCCESS) {
                check(r, "poll");
                // After a loss the entries stay in the list and wait_idle drops them later. Any
                // other error is reported and the entry is released all the same, so the loop
                // moves on.
                if (lost) return;
            }
            // The entry leaves the list before it is retired. Dropping its references can destroy
            // a SwapchainState, whose destructor calls wait_idle and walks in_flight again; an
            // entry still in the list would then be retired twice.
            InFlight done = std::move(f);
            in_flight.pop_front();
            retire(done);
        }
    }

    // Blocks until the device has no work left, then releases every submission without asking its
    // fence. Work still being gathered in the upload buffer is neither submitted nor released
    // here.
    void wait_idle() {
        if (device == VK_NULL_HANDLE) return;
        vkDeviceWaitIdle(device);
        while (!in_flight.empty()) {
            // Popped before retiring for the same reason as in poll: this function can be entered
            // again from inside retire.
            InFlight done = std::move(in_flight.front());
            in_flight.pop_front();
            retire(done);
        }
    }

    // Hands out an unsignalled fence, reused if possible. It belongs to the caller until retire
    // puts it back in the free list.
    VkFence take_fence() {
        if (!free_fences.empty()) {
            VkFence f = free_fences.back();
            free_fences.pop_back();
            return f;
        }
        VkFenceCreateInfo info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        VkFence f = VK_NULL_HANDLE;
        check(vkCreateFence(device, &info, nullptr, &f), "submit");
        return f;
    }

    // Supplies the semaphores for image acquisition and also the per-image render_done ones.
    // Returns null, after reporting it, when none can be created.
    VkSemaphore take_semaphore() {
        if (!free_semaphores.empty()) {
            VkSemaphore s = free_semaphores.back();
            free_semaphores.pop_back();
            return s;
        }
        VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        VkSemaphore s = VK_NULL_HANDLE;
        check(vkCreateSemaphore(device, &info, nullptr, &s), "acquire");
        return s;
    }

    // Runs after the last resource has released its CorePtr. Children go before their parents: the
    // GPU is idled, then the upload buffer, staging memory, fences and semaphores are destroyed,
    // then the pool and finally the device. The instance reference is a member, so it is let go
    // only after this body.
    ~Core() {
        if (device != VK_NULL_HANDLE) {
            wait_idle();
            if (upload != VK_NULL_HANDLE) vkFreeCommandBuffers(device, pool, 1, &upload);
            upload_refs.clear();
            destroy_chunk(current_staging);
            for (auto& c : used_staging) destroy_chunk(c);
            for (auto& c : free_staging) destroy_chunk(c);
            for (auto f : free_fences) vkDestroyFence(device, f, nullptr);
            for (auto s : free_semaphores) vkDestroySemaphore(device, s, nullptr);
            if (pool != VK_NULL_HANDLE) vkDestroyCommandPool(device, pool, nullptr);
            vkDestroyDevice(device, nullptr);
        }
        // The shader compiler does not depend on the device, so it is released even when device
        // creation never succeeded.
        if (compiler != nullptr) shaderc_compiler_release(compiler);
    }
};

using CorePtr = std::shared_ptr<Core>;

// ---------------------------------------------------------------- resources

class VkBufferImpl final : public Buffer {
public:
    VkBufferImpl(CorePtr core, std::string label, VkDeviceSize size)
        : core_(std::move(core)), label_(std::move(label)), size_(size) {}
    ~VkBufferImpl() override {
        // The destructor body runs before core_ is released, so the device is still alive here.
        // The buffer is destroyed before the memory it is bound to.
        if (buffer != VK_NULL_HANDLE) vkDestroyBuffer(core_->device, buffer, nullptr);
        if (memory != VK_NULL_HANDLE) vkFreeMemory(core_->device, memory, nullptr);
    }
    std::uint64_t size() const override { return size_; }
    const std::string& label() const override { return label_; }
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;

private:
    CorePtr core_;
    std::string label_;
    // The size that was asked for. The Vulkan buffer can be larger, since create_buffer never
    // makes one smaller than four bytes; bounds checks use this value.
    VkDeviceSize size_;
};

class VkTextureImpl;

class VkViewImpl final : public TextureView {
public:
    VkViewImpl(CorePtr core, std::shared_ptr<Texture> texture, VkImageView view)
        : core_(std::move(core)), texture_(std::move(texture)), view(view) {}
    // Destroys the view while texture_ still holds the image, because members are released only
    // after this body.
    ~VkViewImpl() override {
        if (view != VK_NULL_HANDLE) vkDestroyImageView(core_->device, view, nullptr);
    }
    std::shared_ptr<Texture> texture() const override { return texture_; }
    VkTextureImpl& impl() const;

private:
    CorePtr core_;
    std::shared_ptr<Texture> texture_;

public:
    VkImageView view;
};

struct SwapchainState;

class VkTextureImpl final : public Texture {
public:
    VkTextureImpl(CorePtr core, std::string label, std::uint32_t w, std::uint32_t h, TextureFormat f)
        : core_(std::move(core)), label_(std::move(label)), width_(w), height_(h), format_(f) {}
    ~VkTextureImpl() override {
        if (owned) {
            if (image != VK_NULL_HANDLE) vkDestroyImage(core_->device, image, nullptr);
            if (memory != VK_NULL_HANDLE) vkFreeMemory(core_->device, memory, nullptr);
        }
    }
    std::uint32_t width() const override { return width_; }
    std::uint32_t height() const override { return height_; }
    TextureFormat format() const override { return format_; }
    const std::string& label() const override { return label_; }
    // Always returns an object, never a null pointer. When the image is missing or the call fails,
    // the view inside is VK_NULL_HANDLE. The view holds this texture through shared_from_this, so
    // the texture must itself be managed by a shared_ptr.
    std::shared_ptr<TextureView> create_view() override {
        VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        info.image = image;
        info.viewType = VK_IMAGE_VIEW_TYPE_2D;
        info.format = vk_format(format_);
        // Colour aspect, one mip level and one layer, which is all that create_texture and the
        // swap chain ever give an image.
        info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        VkImageView view = VK_NULL_HANDLE;
        if (image == VK_NULL_HANDLE ||
            !core_->check(vkCreateImageView(core_->device, &info, nullptr, &view), "create_view"))
            return std::make_shared<VkViewImpl>(core_, shared_from_this(), VK_NULL_HANDLE);
        return std::make_shared<VkViewImpl>(core_, shared_from_this(), view);
    }

    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    // False for swap-chain images: they are destroyed together with the VkSwapchainKHR, and
    // destroying them here as well would be an error.
    bool owned = true;
    // Swap-chain images: which swap chain and image, and the semaphore of
    // their pending acquisition.
    std::weak_ptr<SwapchainState> swapchain;
    std::uint32_t image_index = 0;
    bool is_surface_image = false;

private:
    CorePtr core_;
    std::string label_;
    std::uint32_t width_, height_;
    TextureFormat format_;
};

// Defined outside the class because the cast needs VkTextureImpl to be complete. It relies on
// every texture behind a view coming from this back end.
VkTextureImpl& VkViewImpl::impl() const { return static_cast<VkTextureImpl&>(*texture_); }

class VkSamplerImpl final : public Sampler {
public:
    VkSamplerImpl(CorePtr core, SamplerDescriptor d, VkSampler s)
        : core_(std::move(core)), desc_(std::move(d)), sampler(s) {}
    ~VkSamplerImpl() override {
        if (sampler != VK_NULL_HANDLE) vkDestroySampler(core_->device, sampler, nullptr);
    }
    const SamplerDescriptor& descriptor() const override { return desc_; }

private:
    CorePtr core_;
    SamplerDescriptor desc_;

public:
    VkSampler sampler;
};

// Keeps the entry list next to the Vulkan handle because create_bind_group needs it to size the
// descriptor pool and to look up the type of each binding.
class VkBindGroupLayoutImpl final : public BindGroupLayout {
public:
    VkBindGroupLayoutImpl(CorePtr core, std::vector<BindGroupLayoutEntry> e, VkDescriptorSetLayout l)
        : core_(std::move(core)), entries_(std::move(e)), layout(l) {}
    ~VkBindGroupLayoutImpl() override {
        if (layout != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(core_->device, layout, nullptr);
    }
    const std::vector<BindGroupLayoutEntry>& entries() const override { return entries_; }

private:
    CorePtr core_;
    std::vector<BindGroupLayoutEntry> entries_;

public:
    VkDescriptorSetLayout layout;
};

class VkPipelineLayoutImpl final : public PipelineLayout {
public:
    VkPipelineLayoutImpl(CorePtr core, std::vector<std::shared_ptr<BindGroupLayout>> sets, VkPipelineLayout l)
        : core_(std::move(core)), sets_(std::move(sets)), layout(l) {}
    ~VkPipelineLayoutImpl() override {
        if (layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(core_->device, layout, nullptr);
    }

private:
    CorePtr core_;
    // Keeps the set layouts alive for as long as the pipeline layout built from them, independent
    // of what the caller does with its own references.
    std::vector<std::shared_ptr<BindGroupLayout>> sets_;

public:
    VkPipelineLayout layout;
};

class VkBindGroupImpl final : public BindGroup {
public:
    VkBindGroupImpl(CorePtr core, std::string label) : core_(std::move(core)), label_(std::move(label)) {}
    ~VkBindGroupImpl() override {
        if (pool != VK_NULL_HANDLE) vkDestroyDescriptorPool(core_->device, pool, nullptr);
    }
    const std::string& label() const override { return label_; }
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    std::vector<Ref> refs;  // what the descriptors point at

private:
    CorePtr core_;
    std::string label_;
};

class VkShaderModuleImpl final : public ShaderModule {
public:
    VkShaderModuleImpl(std::string label, std::string source) : label_(std::move(label)), source(std::move(source)) {}
    const std::string& label() const override { return label_; }

private:
    std::string label_;

public:
    std::string source;
};

// Render and compute pipelines own the same things; only the interface they present differs.
template <class Interface>
class VkPipelineImpl final : public Interface {
public:
    VkPipelineImpl(CorePtr core, std::string label, std::shared_ptr<PipelineLayout> layout, VkPipeline p)
        : core_(std::move(core)), label_(std::move(label)), layout(std::move(layout)), pipeline(p) {}
    ~VkPipelineImpl() override {
        if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(core_->device, pipeline, nullptr);
    }
    const std::string& label() const override { return label_; }

private:
    CorePtr core_;
    std::string label_;

public:
    // Needed after creation as well: set_pipeline reads the Vulkan layout from here to bind
    // descriptor sets against it.
    std::shared_ptr<PipelineLayout> layout;
    VkPipeline pipeline;
};

using VkRenderPipelineImpl = VkPipelineImpl<RenderPipeline>;
using VkComputePipelineImpl = VkPipelineImpl<ComputePipeline>;

// ---------------------------------------------------------------- swap chain

struct SwapchainState {
    std::shared_ptr<Core> core;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    std::vector<std::shared_ptr<VkTextureImpl>> images;
    // Signalled by the submission that draws an image and waited on by its presentation. Indexing
    // by image keeps two images from sharing a semaphore while both are on their way to the
    // screen.
    std::vector<VkSemaphore> render_done;      // one per image
    std::vector<VkSemaphore> pending_acquire;  // per image, until a submission waits on it
    // Set by submit when a command buffer that uses the image goes out, cleared by acquire and
    // present. If it is still false in present, the image has to be put into the present layout
    // first.
    std::vector<bool> rendered;                // per image, since its acquisition

    ~SwapchainState() {
        // Lets a state whose swap chain was never created be dropped without touching the device;
        // configure clears core on that path.
        if (core == nullptr) return;
        // Semaphores and images may still be in use by queued work, so the device is idled before
        // any of them is destroyed.
        core->wait_idle();
        for (auto s : render_done) vkDestroySemaphore(core->device, s, nullptr);
        for (auto s : pending_acquire)
            if (s != VK_NULL_HANDLE) core->free_semaphores.push_back(s);
        images.clear();
        if (swapchain != VK_NULL_HANDLE) vkDestroySwapchainKHR(core->device, swapchain, nullptr);
    }
};

// ---------------------------------------------------------------- commands

struct SwapchainUse {
    std::shared_ptr<SwapchainState> swapchain;
    std::uint32_t image = 0;
};

// A finished recording on its way to submit, which takes cb out and leaves null behind. If the
// object is dropped without being submitted, cb is still set and the destructor frees it.
class VkCommandBufferImpl final : public CommandBuffer {
public:
    VkCommandBuffer cb = VK_NULL_HANDLE;
    std::vector<Ref> refs;
    std::vector<SwapchainUse> swapchain_uses;
    CorePtr core;
    ~VkCommandBufferImpl() override {
        if (cb != VK_NULL_HANDLE && core) vkFreeCommandBuffers(core->device, core->pool, 1, &cb);
    }
};

// Shared by an encoder and the passes it opens: passes keep a reference to it and add their own
// objects to refs. A pass must therefore be ended and gone before its encoder is finished or
// destroyed.
struct Recording {
    VkCommandBuffer cb = VK_NULL_HANDLE;
    std::vector<Ref> refs;
    std::vector<SwapchainUse> swapchain_uses;
};

class VkRenderPassImpl final : public RenderPass {
public:
    VkRenderPassImpl(Recording& rec, std::shared_ptr<VkViewImpl> target) : rec_(rec), target_(std::move(target)) {}
    // Binds the pipeline and then every group set so far. Descriptor sets can be bound only
    // against a pipeline layout, so groups that were set earlier wait in groups_ until a pipeline
    // supplies one.
    void set_pipeline(const std::shared_ptr<RenderPipeline>& p) override {
        auto* impl = static_cast<VkRenderPipelineImpl*>(p.get());
        rec_.refs.push_back(p);
        vkCmdBindPipeline(rec_.cb, VK_PIPELINE_BIND_POINT_GRAPHICS, impl->pipeline);
        layout_ = static_cast<VkPipelineLayoutImpl*>(impl->layout.get())->layout;
        // Done at each pipeline change, since a layout that is not compatible with the previous
        // one would disturb the sets already bound.
        for (auto& [i, g] : groups_) bind(i, g);
    }
    void set_vertex_buffer(std::uint32_t slot, const std::shared_ptr<Buffer>& buffer) override {
        // The recording holds the buffer, so the caller may drop its own reference straight after
        // this call even though the GPU reads the buffer much later.
        rec_.refs.push_back(buffer);
        VkBuffer b = static_cast<VkBufferImpl*>(buffer.get())->buffer;
        VkDeviceSize offset = 0;
        vkCmdBindVertexBuffers(rec_.cb, slot, 1, &b, &offset);
    }
    void set_scissor_rect(ScissorRect r) override {
        VkRect2D rect{{static_cast<std::int32_t>(r.x), static_cast<std::int32_t>(r.y)}, {r.width, r.height}};
        vkCmdSetScissor(rec_.cb, 0, 1, &rect);
    }
    void set_bind_group(std::uint32_t index, const std::shared_ptr<BindGroup>& group) override {
        rec_.refs.push_back(group);
        // Remembered by index, so a later group at the same index replaces the earlier one. Only
        // the raw handle is stored; the reference added above keeps the set alive.
        groups_[index] = static_cast<VkBindGroupImpl*>(group.get())->set;
        if (layout_ != VK_NULL_HANDLE) bind(index, groups_[index]);
    }
    void draw(std::uint32_t first, std::uint32_t count, std::uint32_t first_instance,
              std::uint32_t instances) override {
        // The argument order changes here: Vulkan takes both counts first and then both starting
        // positions, while this interface pairs each start with its count.
        vkCmdDraw(rec_.cb, count, instances, first, first_instance);
    }
    // Clears parts of the target in the middle of the pass. The clear is independent of the bound
    // pipeline and its scissor, so only the given rectangles matter, and they must lie within the
    // render area.
    void clear_rects(std::span<const ScissorRect> rects, Color c) override {
        // Vulkan requires at least one rectangle in vkCmdClearAttachments, so an empty list must
        // not reach it.
        if (rects.empty()) return;
        VkClearAttachment attachment{};
        attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        attachment.colorAttachment = 0;
        attachment.clearValue.color = {
            {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(c.a)}};
        std::vector<VkClearRect> out;
        out.reserve(rects.size());
        for (const ScissorRect& r : rects)
            out.push_back(
                {{{static_cast<std::int32_t>(r.x), static_cast<std::int32_t>(r.y)}, {r.width, r.height}}, 0, 1});
        vkCmdClearAttachments(rec_.cb, 1, &attachment, static_cast<std::uint32_t>(out.size()), out.data());
    }
    // May be called more than once; the destructor calls it too, so a pass that is simply dropped
    // still closes its rendering. Without the flag, vkCmdEndRendering would be recorded twice.
    void end() override {
        if (ended_) return;
        ended_ = true;
        vkCmdEndRendering(rec_.cb);
        auto& tex = target_->impl();
        // A surface image has to be in the present layout before it is presented. The barrier
        // comes after vkCmdEndRendering because a layout transition is not permitted inside
        // dynamic rendering. No destination access is needed, as the semaphore that presentation
        // waits on makes the writes visible.
        if (tex.is_surface_image) {
            VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
            barrier.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
            barrier.oldLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
            barrier.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
            barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            barrier.image = tex.image;
            barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
            vkCmdPipelineBarrier(rec_.cb, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                 VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0, nullptr, 0, nullptr, 1, &barrier);
        }
    }
    ~VkRenderPassImpl() override { end(); }

private:
    void bind(std::uint32_t index, VkDescriptorSet set) {
        vkCmdBindDescriptorSets(rec_.cb, VK_PIPELINE_BIND_POINT_GRAPHICS, layout_, index, 1, &set, 0, nullptr);
    }
    Recording& rec_;
    std::shared_ptr<VkViewImpl> target_;
    VkPipelineLayout layout_ = VK_NULL_HANDLE;
    std::map<std::uint32_t, VkDescriptorSet> groups_;
    bool ended_ = false;
};

// Same scheme as the render pass, with groups remembered until a pipeline provides a layout, but
// at the compute bind point, whose bindings Vulkan keeps apart from the graphics ones.
class VkComputePassImpl final : public ComputePass {
public:
    explicit VkComputePassImpl(Recording& rec) : rec_(rec) {}
    void set_pipeline(const std::shared_ptr<ComputePipeline>& p) override {
        auto* impl = static_cast<VkComputePipelineImpl*>(p.get());
        rec_.refs.push_back(p);
        vkCmdBindPipeline(rec_.cb, VK_PIPELINE_BIND_POINT_COMPUTE, impl->pipeline);
        layout_ = static_cast<VkPipelineLayoutImpl*>(impl->layout.get())->layout;
        for (auto& [i, g] : groups_) bind(i, g);
    }
    void set_bind_group(std::uint32_t index, const std::shared_ptr<BindGroup>& group) override {
        rec_.refs.push_back(group);
        groups_[index] = static_cast<VkBindGroupImpl*>(group.get())->set;
        if (layout_ != VK_NULL_HANDLE) bind(index, groups_[index]);
    }
    void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) override { vkCmdDispatch(rec_.cb, x, y, z); }
    // Vulkan has no begin or end for compute work, so there is nothing to close. No barrier is
    // recorded either; the next command buffer's opening barrier is what orders later submissions
    // after these dispatches.
    void end() override {}

private:
    void bind(std::uint32_t index, VkDescriptorSet set) {
        vkCmdBindDescriptorSets(rec_.cb, VK_PIPELINE_BIND_POINT_COMPUTE, layout_, index, 1, &set, 0, nullptr);
    }
    Recording& rec_;
    VkPipelineLayout layout_ = VK_NULL_HANDLE;
    std::map<std::uint32_t, VkDescriptorSet> groups_;
};

class VkEncoderImpl final : public CommandEncoder {
public:
    // If no command buffer can be created, rec_.cb is null. Finish then yields a command buffer
    // object without a handle, which submit skips.
    explicit VkEncoderImpl(CorePtr core) : core_(std::move(core)) { rec_.cb = core_->new_command_buffer(); }
    // Covers an encoder that was never finished. After finish, rec_.cb is null and nothing is
    // freed here.
    ~VkEncoderImpl() override {
        if (rec_.cb != VK_NULL_HANDLE) {
            vkEndCommandBuffer(rec_.cb);
            vkFreeCommandBuffers(core_->device, core_->pool, 1, &rec_.cb);
        }
    }
    // Moves the target into the right layout, starts dynamic rendering over its whole area and
    // sets viewport and scissor. The returned pass refers to rec_, so it must not outlive this
    // encoder.
    std::unique_ptr<RenderPass> begin_render_pass(const RenderPassDescriptor& desc) override {
        auto view = std::static_pointer_cast<VkViewImpl>(desc.target);
        rec_.refs.push_back(view);
        auto& tex = view->impl();
        VkImageLayout layout = VK_IMAGE_LAYOUT_GENERAL;
        if (tex.is_surface_image) {
            layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
            if (auto sc = tex.swapchain.lock()) rec_.swapchain_uses.push_back({sc, tex.image_index});
            VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
            barrier.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
            // The old contents of a swap-chain image are of no use, and UNDEFINED says so, which
            // works whatever layout the image was last in. The source stage is colour output
            // because submit makes the acquire semaphore wait at that stage, so the transition
            // cannot run before the image is available.
            barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
            barrier.newLayout = layout;
            barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            barrier.image = tex.image;
            barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
            vkCmdPipelineBarrier(rec_.cb, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                 VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, 0, 0, nullptr, 0, nullptr, 1, &barrier);
        }
        // Only needed when the pass keeps existing pixels, and only for our own textures. The
        // layout stays general on both sides, so this barrier gives ordering and visibility and
        // transforms nothing.
        if (desc.load && !tex.is_surface_image) {
            // What an earlier copy out of the target read comes first.
            VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
            barrier.srcAccessMask =
                VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
            barrier.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
            barrier.oldLayout = barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
            barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            barrier.image = tex.image;
            barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
            vkCmdPipelineBarrier(rec_.cb,
                                 VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                 VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, 0, 0, nullptr, 0, nullptr, 1, &barrier);
        }
        VkRenderingAttachmentInfo color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        color.imageView = view->view;
        color.imageLayout = layout;
        // Surface images are always cleared, even when desc.load is set, because the transition
        // above has already discarded what they held.
        color.loadOp = desc.load && !tex.is_surface_image ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_CLEAR;
        color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        color.clearValue.color = {{static_cast<float>(desc.clear.r), static_cast<float>(desc.clear.g),
                                   static_cast<float>(desc.clear.b), static_cast<float>(desc.clear.a)}};
        VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
        info.renderArea = {{0, 0}, {tex.width(), tex.height()}};
        info.layerCount = 1;
        info.colorAttachmentCount = 1;
        info.pColorAttachments = &color;
        vkCmdBeginRendering(rec_.cb, &info);
        VkViewport viewport{0, 0, static_cast<float>(tex.width()), static_cast<float>(tex.height()), 0, 1};
        // Pipelines declare viewport and scissor as dynamic state, so both must be set in the
        // command buffer before the first draw. Starting with the full target means callers need
        // set_scissor_rect only to narrow it.
        vkCmdSetViewport(rec_.cb, 0, 1, &viewport);
        VkRect2D full{{0, 0}, {tex.width(), tex.height()}};
        vkCmdSetScissor(rec_.cb, 0, 1, &full);
        return std::make_unique<VkRenderPassImpl>(rec_, std::move(view));
    }
    std::unique_ptr<ComputePass> begin_compute_pass(const std::string&) override {
        return std::make_unique<VkComputePassImpl>(rec_);
    }
    // Copies a whole texture to another of equal size and format. Anything else, or a texture
    // without an image, is skipped with no report. The source is taken to be in the general
    // layout, so it must be one of our own textures; the destination may be a surface image if the
    // surface takes copies.
    void copy_texture(const std::shared_ptr<Texture>& from, const std::shared_ptr<Texture>& to) override {
        auto& src = static_cast<VkTextureImpl&>(*from);
        auto& dst = static_cast<VkTextureImpl&>(*to);
        if (src.image == VK_NULL_HANDLE || dst.image == VK_NULL_HANDLE || src.width() != dst.width() ||
            src.height() != dst.height() || src.format() != dst.format())
            return;
        rec_.refs.push_back(from);
        rec_.refs.push_back(to);
        const VkImageLayout dst_layout =
            dst.is_surface_image ? VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL : VK_IMAGE_LAYOUT_GENERAL;
        // Recorded so that submit waits for the acquisition and marks the image as rendered, just
        // as a render pass on it would.
        if (dst.is_surface_image)
            if (auto sc = dst.swapchain.lock()) rec_.swapchain_uses.push_back({sc, dst.image_index});
        VkImageMemoryBarrier before[2]{{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER},
                                       {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER}};
        before[0].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
        before[0].dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        before[0].oldLayout = before[0].newLayout = VK_IMAGE_LAYOUT_GENERAL;
        before[0].image = src.image;
        before[1].dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        // Every pixel of a surface image is overwritten by the copy, so its previous contents may
        // be dropped along with its old layout.
        before[1].oldLayout = dst.is_surface_image ? VK_IMAGE_LAYOUT_UNDEFINED : VK_IMAGE_LAYOUT_GENERAL;
        before[1].newLayout = dst_layout;
        before[1].image = dst.image;
        for (auto& b : before) {
            b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        }
        vkCmdPipelineBarrier(rec_.cb, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
                             VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 2, before);
        VkImageCopy region{};
        region.srcSubresource = region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.extent = {src.width(), src.height(), 1};
        vkCmdCopyImage(rec_.cb, src.image, VK_IMAGE_LAYOUT_GENERAL, dst.image, dst_layout, 1, &region);
        // After the copy the surface image goes straight to the present layout, ready for present
        // without a render pass in between.
        if (dst.is_surface_image) {
            VkImageMemoryBarrier after{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
            after.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
            after.oldLayout = dst_layout;
            after.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
            after.srcQueueFamilyIndex = after.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            after.image = dst.image;
            after.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
            vkCmdPipelineBarrier(rec_.cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0,
                                 nullptr, 0, nullptr, 1, &after);
        }
    }
    // Copies each rectangle to the same position in the destination. Both must be our own
    // textures, because everything here stays in the general layout. The rectangles are passed on
    // as they are, so the caller must keep them within the textures.
    void copy_texture_rects(const std::shared_ptr<Texture>& from, const std::shared_ptr<Texture>& to,
                            std::span<const ScissorRect> rects) override {
        auto& src = static_cast<VkTextureImpl&>(*from);
        auto& dst = static_cast<VkTextureImpl&>(*to);
        if (rects.empty() || src.image == VK_NULL_HANDLE || dst.image == VK_NULL_HANDLE || src.is_surface_image ||
            dst.is_surface_image || src.width() != dst.width() || src.height() != dst.height() ||
            src.format() != dst.format())
            return;
        rec_.refs.push_back(from);
        rec_.refs.push_back(to);
        VkImageMemoryBarrier before[2]{{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER},
                                       {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER}};
        before[0].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
        before[0].dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        before[0].image = src.image;
        // Includes transfer reads, so an earlier copy out of the destination in the same command
        // buffer finishes before this one overwrites what it was reading.
        before[1].srcAccessMask =
            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
        before[1].dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        before[1].image = dst.image;
        for (auto& b : before) {
            b.oldLayout = b.newLayout = VK_IMAGE_LAYOUT_GENERAL;
            b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        }
        vkCmdPipelineBarrier(rec_.cb, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
                             VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 2, before);
        std::vector<VkImageCopy> regions;
        regions.reserve(rects.size());
        for (const ScissorRect& r : rects) {
            VkImageCopy region{};
            region.srcSubresource = region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.srcOffset = region.dstOffset = {static_cast<std::int32_t>(r.x), static_cast<std::int32_t>(r.y), 0};
            region.extent = {r.width, r.height, 1};
            regions.push_back(region);
        }
        vkCmdCopyImage(rec_.cb, src.image, VK_IMAGE_LAYOUT_GENERAL, dst.image, VK_IMAGE_LAYOUT_GENERAL,
                       static_cast<std::uint32_t>(regions.size()), regions.data());
    }
    // Closes the recording and moves the handle, references and swap-chain uses into the result.
    // The encoder is left empty and cannot record any further.
    std::unique_ptr<CommandBuffer> finish() override {
        auto out = std::make_unique<VkCommandBufferImpl>();
        if (rec_.cb != VK_NULL_HANDLE) core_->check(vkEndCommandBuffer(rec_.cb), "finish");
        out->cb = std::exchange(rec_.cb, VK_NULL_HANDLE);
        out->refs = std::move(rec_.refs);
        out->swapchain_uses = std::move(rec_.swapchain_uses);
        out->core = core_;
        return out;
    }

private:
    CorePtr core_;
    Recording rec_;
};

// ---------------------------------------------------------------- queue

class VkQueueImpl final : public Queue {
public:
    explicit VkQueueImpl(CorePtr core) : core_(std::move(core)) {}

    // Copies the bytes into staging memory at once and records a GPU copy for the next submission,
    // so the caller may reuse its memory on return. Nothing is written after a device loss, and
    // out-of-range writes are reported and dropped whole.
    void write_buffer(const std::shared_ptr<Buffer>& buffer, std::uint64_t offset,
                      std::span<const std::uint8_t> bytes) override {
        if (core_->lost || bytes.empty()) return;
        auto* b = static_cast<VkBufferImpl*>(buffer.get());
        if (b->buffer == VK_NULL_HANDLE) return;
        // Arranged as a subtraction so that it cannot wrap. For a buffer of 100 bytes, offset 90
        // and 20 bytes, 20 > 100 - 90 rejects the write; the first test makes sure the difference
        // is not negative.
        if (offset > b->size() || bytes.size() > b->size() - offset) {
            core_->report("write_buffer", fmt::format("{} bytes at {} exceed the buffer \"{}\" of {} bytes",
                                                      bytes.size(), offset, b->label(), b->size()));
            return;
        }
        auto [chunk, at] = core_->stage(bytes.size());
        if (chunk == nullptr) return;
        std::memcpy(chunk->mapped + at, bytes.data(), bytes.size());
        VkCommandBuffer cb = core_->upload_buffer();
        VkBufferCopy copy{at, offset, bytes.size()};
        vkCmdCopyBuffer(cb, chunk->buffer, b->buffer, 1, &copy);
        // Orders this copy before later ones in the same upload buffer, so that of two overlapping
        // writes the second wins. Shaders see the data through the barrier that opens the next
        // command buffer.
        transfer_barrier(cb);
        core_->upload_refs.push_back(buffer);
    }

    void write_texture(const std::shared_ptr<Texture>& texture, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                       std::uint32_t height, std::uint32_t bytes_per_row,
                       std::span<const std::uint8_t> bytes) override {
        if (core_->lost || width == 0 || height == 0) return;
        auto* t = static_cast<VkTextureImpl*>(texture.get());
        if (t->image == VK_NULL_HANDLE) return;
        // The last row needs only its pixels and not the full stride: for width 10, height 3 and
        // 64 bytes per row this is 64 * 2 + 40 = 168. The arithmetic is done in 64 bits so that
        // large sizes do not wrap.
        const std::uint64_t needed = std::uint64_t{bytes_per_row} * (height - 1) + std::uint64_t{width} * 4;
        if (bytes_per_row < width * 4 || bytes.size() < needed || std::uint64_t{x} + width > t->width() ||
            std::uint64_t{y} + height > t->height()) {
            core_->report("write_texture", fmt::format("a {}x{} write at ({}, {}) does not fit the texture \"{}\"",
                                                       width, height, x, y, t->label()));
            return;
        }
        auto [chunk, at] = core_->stage(needed);
        if (chunk == nullptr) return;
        std::memcpy(chunk->mapped + at, bytes.data(), needed);
        VkCommandBuffer cb = core_->upload_buffer();
        VkBufferImageCopy copy{};
        copy.bufferOffset = at;
        // Vulkan states the row length in texels, not bytes: a stride of 64 bytes becomes 16
        // texels.
        copy.bufferRowLength = bytes_per_row / 4;
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        copy.imageOffset = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0};
        copy.imageExtent = {width, height, 1};
        vkCmdCopyBufferToImage(cb, chunk->buffer, t->image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
        transfer_barrier(cb);
        // Keeps the texture alive until the copy has run, even if the caller lets go of it before
        // the next submission.
        core_->upload_refs.push_back(texture);
    }

    // Sends pending uploads followed by the given command buffers as one batch. It takes over
    // their handles, references and semaphore needs. After a device loss it returns early, and the
    // buffers free themselves as the parameter goes out of scope.
    void submit(std::vector<std::unique_ptr<CommandBuffer>> buffers) override {
        // Reclaims finished staging chunks and fences first, so they can be used again, and
        // notices a lost device before anything is taken apart.
        core_->poll();
        if (core_->lost) return;
        InFlight flight;
        std::vector<VkCommandBuffer> cbs;
        if (core_->upload != VK_NULL_HANDLE) {
            vkEndCommandBuffer(core_->upload);
            // Pushed first, so the uploads run ahead of the commands that depend on them. Clearing
            // the member makes the next write start a new upload buffer.
            cbs.push_back(std::exchange(core_->upload, VK_NULL_HANDLE));
            flight.refs = std::move(core_->upload_refs);
            core_->upload_refs.clear();
        }
        std::vector<VkSemaphore> waits, signals;
        std::vector<VkPipelineStageFlags> stages;
        for (auto& b : buffers) {
            auto* impl = static_cast<VkCommandBufferImpl*>(b.get());
            if (impl->cb == VK_NULL_HANDLE) continue;
            // Ownership passes to the flight; with the handle left in place, the command buffer
            // object would free it at the end of this call while the GPU may be running it.
            cbs.push_back(std::exchange(impl->cb, VK_NULL_HANDLE));
            for (auto& r : impl->refs) flight.refs.push_back(std::move(r));
            for (auto& use : impl->swapchain_uses) {
                auto& sc = *use.swapchain;
                // Only the first use of an image after its acquisition finds a pending semaphore.
                // If a batch draws to the same image twice, the second use adds no wait and no
                // signal, since a binary semaphore can be waited on only once per signal.
                if (use.image < sc.pending_acquire.size() && sc.pending_acquire[use.image] != VK_NULL_HANDLE) {
                    waits.push_back(sc.pending_acquire[use.image]);
                    // The stages at which a swap-chain image is first touched: colour output in a
                    // render pass, transfer in copy_texture. Earlier stages such as vertex work
                    // need not wait for the image.
                    stages.push_back(VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT);
                    flight.semaphores.push_back(sc.pending_acquire[use.image]);
                    sc.pending_acquire[use.image] = VK_NULL_HANDLE;
                    // The counterpart of this signal is the wait in VkSurfaceImpl::present.
                    signals.push_back(sc.render_done[use.image]);
                    sc.rendered[use.image] = true;
                    flight.presents = true;
                }
                // The swap chain must outlive the commands that draw its images, even if the
                // surface is reconfigured in the meantime.
                flight.refs.push_back(use.swapchain);
            }
        }
        submit_raw(std::move(flight), std::move(cbs), waits, stages, signals);
    }

    // Common end of submit and of present's path for images that nothing drew. It attaches the
    // staging chunks and a fence, submits, and queues the flight. Waits and stages must be equally
    // long, as Vulkan reads them in pairs.
    void submit_raw(InFlight flight, std::vector<VkCommandBuffer> cbs, const std::vector<VkSemaphore>& waits,
                    const std::vector<VkPipelineStageFlags>& stages, const std::vector<VkSemaphore>& signals) {
        flight.staging = std::move(core_->used_staging);
        core_->used_staging.clear();
        if (core_->current_staging.buffer != VK_NULL_HANDLE) {
            flight.staging.push_back(core_->current_staging);
            // The current chunk goes along even when partly empty, so the next write starts
            // another one. No chunk is written by the CPU while a submission that carries it is in
            // flight.
            core_->current_staging = {};
        }
        flight.fence = core_->take_fence();
        VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        info.waitSemaphoreCount = static_cast<std::uint32_t>(waits.size());
        info.pWaitSemaphores = waits.data();
        info.pWaitDstStageMask = stages.data();
        info.commandBufferCount = static_cast<std::uint32_t>(cbs.size());
        info.pCommandBuffers = cbs.data();
        info.signalSemaphoreCount = static_cast<std::uint32_t>(signals.size());
        info.pSignalSemaphores = signals.data();
        // Moving a vector keeps its storage, so info.pCommandBuffers still points at the same
        // handles during the submit below.
        flight.commands = std::move(cbs);
        core_->check(vkQueueSubmit(core_->queue, 1, &info, flight.fence), "submit");
        core_->in_flight.push_back(std::move(flight));
    }

    // Blocks until the GPU has finished. An empty result means that nothing could be read.
    std::vector<std::uint8_t> read_texture(const std::shared_ptr<Texture>& texture) override {
        const ScissorRect whole{0, 0, texture->width(), texture->height()};
        return read_texture_rects(texture, std::span(&whole, 1));
    }

    // Returns the rectangles one after another without padding, in the order given. Empty when a
    // rectangle lies outside the texture, when the total area is zero or when staging memory ran
    // out.
    std::vector<std::uint8_t> read_texture_rects(const std::shared_ptr<Texture>& texture,
                                                 std::span<const ScissorRect> rects) override {
        std::vector<std::uint8_t> out;
        read_back(texture, rects, [&](std::span<const std::uint8_t> pixels) {
            out.assign(pixels.begin(), pixels.end());
            return true;
        });
        return out;
    }

    bool read_texture_rects_into(const std::shared_ptr<Texture>& texture, std::span<const ScissorRect> rects,
                                 std::span<std::uint8_t> out) override {
        return read_back(texture, rects, [&](std::span<const std::uint8_t> pixels) {
            // The output must have exactly the packed size. The check comes after the GPU copy, so
            // a wrong size costs a full wait and leaves out untouched.
            if (pixels.size() != out.size()) return false;
            std::memcpy(out.data(), pixels.data(), pixels.size());
            return true;
        });
    }

    CorePtr core_;

private:
    // Copies the rectangles into a staging chunk, waits for the copy, and
    // hands `take` the chunk's bytes; false where nothing could be read.
    template <class Take>
    bool read_back(const std::shared_ptr<Texture>& texture, std::span<const ScissorRect> rects, Take&& take) {
        auto* t = static_cast<VkTextureImpl*>(texture.get());
        VkDeviceSize size = 0;
        for (const ScissorRect& r : rects) {
            // Compares against the space left instead of adding, so a huge width cannot wrap round
            // and pass. In a texture 100 wide, x = 90 leaves 10, and a width of 11 is refused.
            if (r.x > t->width() || r.y > t->height() || r.width > t->width() - r.x || r.height > t->height() - r.y)
                return false;  // outside the texture
            // Each rectangle takes its area times four bytes: 2x2 and 3x1 add up to 16 + 12 = 28.
            // The offsets in the loop below advance by the same amounts, so both places must
            // change together.
            size += VkDeviceSize{r.width} * r.height * 4;
        }
        if (size == 0) return false;
        auto [chunk, at] = core_->stage(size);
        if (chunk == nullptr) return false;
        StagingChunk* target = chunk;
        // A copy is required because submit moves current_staging away and clears it, which is
        // what chunk points at. The buffer handle and mapping in the copy stay valid, since chunks
        // are destroyed only with the Core.
        const StagingChunk keep = *target;
        // Using the upload buffer puts the read after all writes made so far, including those not
        // yet submitted. Command buffers the caller has not submitted are not seen.
        VkCommandBuffer cb = core_->upload_buffer();
        std::vector<VkBufferImageCopy> copies;
        VkDeviceSize offset = at;
        for (const ScissorRect& r : rects) {
            // Empty rectangles add nothing to the size, and Vulkan does not allow a copy of zero
            // extent.
            if (r.width == 0 || r.height == 0) continue;
            VkBufferImageCopy copy{};
            copy.bufferOffset = offset;
            copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            copy.imageOffset = {static_cast<std::int32_t>(r.x), static_cast<std::int32_t>(r.y), 0};
            copy.imageExtent = {r.width, r.height, 1};
            copies.push_back(copy);
            offset += VkDeviceSize{r.width} * r.height * 4;
        }
        vkCmdCopyImageToBuffer(cb, t->image, VK_IMAGE_LAYOUT_GENERAL, keep.buffer,
                               static_cast<std::uint32_t>(copies.size()), copies.data());
        // Makes the copied pixels visible to the CPU; waiting for the queue alone does not
        // guarantee that.
        VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
        barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
        vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier, 0, nullptr,
                             0, nullptr);
        core_->upload_refs.push_back(texture);
        // An empty list still sends the upload buffer, which now ends with the read-back copy.
        submit({});
        vkQueueWaitIdle(core_->queue);
        // The bytes are taken before poll returns the chunk to the free list, from where the next
        // write could overwrite it.
        const bool taken = take(std::span<const std::uint8_t>(keep.mapped + at, static_cast<std::size_t>(size)));
        core_->poll();
        return taken;
    }

    // Orders one transfer after another within the upload buffer, for both later reads and later
    // writes. Other stages are covered by the barrier at the start of each command buffer.
    static void transfer_barrier(VkCommandBuffer cb) {
        VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
        barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT | VK_ACCESS_TRANSFER_READ_BIT;
        vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1, &barrier, 0,
                             nullptr, 0, nullptr);
    }
};

// ---------------------------------------------------------------- device

VkSamplerAddressMode vk_address(AddressMode m) {
    switch (m) {
        case AddressMode::ClampToEdge: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        case AddressMode::Repeat: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
        case AddressMode::MirrorRepeat: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    }
    return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}

// Each binding is visible to exactly one stage. The final return is reached only by a value
// without a case.
VkShaderStageFlags vk_stage(ShaderStage s) {
    switch (s) {
        case ShaderStage::Vertex: return VK_SHADER_STAGE_VERTEX_BIT;
        case ShaderStage::Fragment: return VK_SHADER_STAGE_FRAGMENT_BIT;
        case ShaderStage::Compute: return VK_SHADER_STAGE_COMPUTE_BIT;
    }
    return VK_SHADER_STAGE_ALL;
}

// Used for the set layout, the descriptor pool and the descriptor writes alike. Vulkan requires
// the three to agree, so they should all keep going through this function.
VkDescriptorType vk_descriptor(BindingType t) {
    switch (t) {
        case BindingType::SampledTexture: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        case BindingType::FilteringSampler: return VK_DESCRIPTOR_TYPE_SAMPLER;
        case BindingType::ReadOnlyStorageBuffer: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        case BindingType::WriteOnlyStorageTexture: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
        case BindingType::UniformBuffer: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    }
    return VK_DESCRIPTOR_TYPE_SAMPLER;
}

class VkDeviceImpl final : public Device {
public:
    explicit VkDeviceImpl(CorePtr core) : core_(std::move(core)) {}
    // In-flight and pending uploads hold objects that hold the core; letting
    // them go here is what allows the core to be destroyed.
    ~VkDeviceImpl() override {
        // Retiring the flights drops their references. Without this, the Core would hold objects
        // that in turn hold the Core, and neither would ever be freed.
        core_->wait_idle();
        if (core_->upload != VK_NULL_HANDLE) {
            vkEndCommandBuffer(core_->upload);
            // Uploads that were never submitted are discarded here. The handle is cleared so that
            // the destructor of Core does not free it a second time.
            vkFreeCommandBuffers(core_->device, core_->pool, 1, &core_->upload);
            core_->upload = VK_NULL_HANDLE;
        }
        core_->upload_refs.clear();
    }

    const Limits& limits() const override { return core_->limits; }
    void set_error_handler(ErrorHandler handler) override { core_->handler = std::move(handler); }
    bool lost() const override { return core_->lost; }
    void set_device_lost_callback(DeviceLostCallback callback) override {
        // After a loss the callback is ignored, because mark_lost calls it only at the moment of
        // the first loss and would never reach it.
        if (!core_->lost) core_->lost_callback = std::move(callback);
    }

    // Always returns an object; if creation fails or the device is lost, its handle is null and
    // the failure has been reported through check.
    std::shared_ptr<Buffer> create_buffer(const BufferDescriptor& desc) override {
        auto out = std::make_shared<VkBufferImpl>(core_, desc.label, desc.size);
        VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
        // Vulkan forbids buffers of size zero, so an empty request still gets four bytes. The
        // object goes on reporting the size that was asked for.
        info.size = std::max<VkDeviceSize>(desc.size, 4);
        // Transfer use is always enabled, because write_buffer reaches device-local memory only
        // through a copy.
        info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
        if (desc.usage & usage::kVertex) info.usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
        if (desc.usage & usage::kUniform) info.usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
        if (desc.usage & usage::kStorage) info.usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
        info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        if (core_->lost || !core_->check(vkCreateBuffer(core_->device, &info, nullptr, &out->buffer), "create_buffer"))
            return out;
        VkMemoryRequirements req;
        vkGetBufferMemoryRequirements(core_->device, out->buffer, &req);
        out->memory = core_->allocate(req, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, "create_buffer");
        if (out->memory != VK_NULL_HANDLE) vkBindBufferMemory(core_->device, out->buffer, out->memory, 0);
        return out;
    }

    std::shared_ptr<Buffer> create_buffer_init(const BufferDescriptor& desc,
                                               std::span<const std::uint8_t> contents) override {
        BufferDescriptor d = desc;
        // Grows the buffer if the contents are longer than the requested size, so the write below
        // always fits.
        d.size = std::max<std::uint64_t>(desc.size, contents.size());
        auto b = create_buffer(d);
        // A temporary queue object is enough, as all its state lives in the Core: the write lands
        // in the same upload buffer that the real queue will submit. Empty contents write nothing.
        VkQueueImpl(core_).write_buffer(b, 0, contents);
        return b;
    }

    // Creates the image, binds memory to it and records its one layout change. Every failure
    // returns a texture with a null image, which the write and copy functions ignore.
    std::shared_ptr<Texture> create_texture(const TextureDescriptor& desc) override {
        auto out = std::make_shared<VkTextureImpl>(core_, desc.label, desc.width, desc.height, desc.format);
        if (core_->lost) return out;
        // Checked against the limits the device was requested with, before Vulkan sees the size.
        // Zero is refused too, since an image needs at least one pixel each way.
        if (desc.width == 0 || desc.height == 0 || desc.width > core_->limits.max_texture_dimension_2d ||
            desc.height > core_->limits.max_texture_dimension_2d) {
            core_->report("create_texture", fmt::format("size {}x{} of \"{}\" is outside the device limits", desc.width,
                                                        desc.height, desc.label));
            return out;
        }
        VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
        info.imageType = VK_IMAGE_TYPE_2D;
        info.format = vk_format(desc.format);
        info.extent = {desc.width, desc.height, 1};
        info.mipLevels = 1;
        info.arrayLayers = 1;
        info.samples = VK_SAMPLE_COUNT_1_BIT;
        info.tiling = VK_IMAGE_TILING_OPTIMAL;
        // Every texture accepts write_texture and copies into it. Reading back or copying out
        // needs kCopySrc in the descriptor.
        info.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
        if (desc.usage & usage::kCopySrc) info.usage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
        if (desc.usage & usage::kTextureBinding) info.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
        if (desc.usage & usage::kStorageBinding) info.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
        if (desc.usage & usage::kRenderAttachment) info.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
        info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        if (!core_->check(vkCreateImage(core_->device, &info, nullptr, &out->image), "create_texture")) return out;
        VkMemoryRequirements req;
        vkGetImageMemoryRequirements(core_->device, out->image, &req);
        out->memory = core_->allocate(req, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, "create_texture");
        if (out->memory == VK_NULL_HANDLE) {
            // Without memory the image is unusable, so it is destroyed and cleared; the rest of
            // the code takes a null image as the sign of a failed texture.
            vkDestroyImage(core_->device, out->image, nullptr);
            out->image = VK_NULL_HANDLE;
            return out;
        }
        vkBindImageMemory(core_->device, out->image, out->memory, 0);
        // Into the general layout for good, before anything else can touch it.
        VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = out->image;
        barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        // Recorded in the upload buffer, which submit places ahead of the caller's commands. An
        // image created after an encoder was opened is therefore still in the general layout when
        // that encoder's commands run.
        vkCmdPipelineBarrier(core_->upload_buffer(), VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                             VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0, nullptr, 1, &barrier);
        // The transition names the image, so the texture has to survive until it has run even if
        // the caller drops it at once.
        core_->upload_refs.push_back(out);
        return out;
    }

    std::shared_ptr<Sampler> create_sampler(const SamplerDescriptor& desc) override {
        VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
        info.magFilter = desc.mag_filter == FilterMode::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
        info.minFilter = desc.min_filter == FilterMode::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
        info.mipmapMode =
            desc.mipmap_filter == FilterMode::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
        info.addressModeU = vk_address(desc.address_u);
        info.addressModeV = vk_address(desc.address_v);
        info.addressModeW = vk_address(desc.address_w);
        info.minLod = desc.lod_min;
        info.maxLod = desc.lod_max;
        VkSampler s = VK_NULL_HANDLE;
        // On a lost device the call is skipped and the returned sampler wraps a null handle; its
        // descriptor can still be read.
        if (!core_->lost) core_->check(vkCreateSampler(core_->device, &info, nullptr, &s), "create_sampler");
        return std::make_shared<VkSamplerImpl>(core_, desc, s);
    }

    std::shared_ptr<BindGroupLayout> create_bind_group_layout(const std::string&,
                                                              std::vector<BindGroupLayoutEntry> entries) override {
        std::vector<VkDescriptorSetLayoutBinding> bindings;
        for (const auto& e : entries)
            bindings.push_back({e.binding, vk_descriptor(e.type), 1, vk_stage(e.stage), nullptr});
        VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
        info.bindingCount = static_cast<std::uint32_t>(bindings.size());
        info.pBindings = bindings.data();
        VkDescriptorSetLayout layout = VK_NULL_HANDLE;
        core_->check(vkCreateDescriptorSetLayout(core_->device, &info, nullptr, &layout), "create_bind_group_layout");
        return std::make_shared<VkBindGroupLayoutImpl>(core_, std::move(entries), layout);
    }

    std::shared_ptr<PipelineLayout> create_pipeline_layout(
        const std::string&, std::vector<std::shared_ptr<BindGroupLayout>> layouts) override {
        std::vector<VkDescriptorSetLayout> sets;
        for (const auto& l : layouts) sets.push_back(static_cast<VkBindGroupLayoutImpl*>(l.get())->layout);
        VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
        info.setLayoutCount = static_cast<std::uint32_t>(sets.size());
        info.pSetLayouts = sets.data();
        VkPipelineLayout layout = VK_NULL_HANDLE;
        core_->check(vkCreatePipelineLayout(core_->device, &info, nullptr, &layout), "create_pipeline_layout");
        return std::make_shared<VkPipelineLayoutImpl>(core_, std::move(layouts), layout);
    }

    // Builds a pool, a set and its descriptors in one go. On a Vulkan failure the group comes back
    // without a usable set, and the error has been reported.
    std::shared_ptr<BindGroup> create_bind_group(const std::string& label,
                                                 const std::shared_ptr<BindGroupLayout>& layout,
                                                 std::vector<BindGroupEntry> entries) override {
        auto out = std::make_shared<VkBindGroupImpl>(core_, label);
        if (core_->lost) return out;
        auto* l = static_cast<VkBindGroupLayoutImpl*>(layout.get());
        std::vector<VkDescriptorPoolSize> sizes;
        // One pool entry per layout entry, even when types repeat: Vulkan adds up entries of the
        // same type, so two sampled textures give two entries of one descriptor each, which makes
        // room for two.
        for (const auto& e : l->entries()) sizes.push_back({vk_descriptor(e.type), 1});
        VkDescriptorPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        pool_info.maxSets = 1;
        pool_info.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
        pool_info.pPoolSizes = sizes.data();
        if (!core_->check(vkCreateDescriptorPool(core_->device, &pool_info, nullptr, &out->pool), "create_bind_group"))
            return out;
        VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        alloc.descriptorPool = out->pool;
        alloc.descriptorSetCount = 1;
        alloc.pSetLayouts = &l->layout;
        if (!core_->check(vkAllocateDescriptorSets(core_->device, &alloc, &out->set), "create_bind_group")) return out;

        std::vector<VkWriteDescriptorSet> writes;
        // A deque and not a vector, because each write keeps a pointer to its info. Adding to the
        // end of a deque does not move existing elements, while a growing vector would leave those
        // pointers dangling.
        std::deque<VkDescriptorImageInfo> images;
        std::deque<VkDescriptorBufferInfo> buffers;
        for (const auto& e : entries) {
            const auto it = std::find_if(l->entries().begin(), l->entries().end(),
                                         [&](const BindGroupLayoutEntry& le) { return le.binding == e.binding; });
            if (it == l->entries().end()) {
                // An entry with an unknown binding number is reported and left out; the others are
                // still written.
                core_->report("create_bind_group", fmt::format("binding {} is not in the layout", e.binding));
                continue;
            }
            VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
            w.dstSet = out->set;
            w.dstBinding = e.binding;
            w.descriptorCount = 1;
            // The type comes from the layout, not from the kind of resource in the entry, because
            // Vulkan requires the write to match the layout.
            w.descriptorType = vk_descriptor(it->type);
            if (e.buffer) {
                // Descriptors hold bare handles, so the group itself must keep the resources
                // alive. A recording that refers to the group thereby keeps them alive too.
                out->refs.push_back(e.buffer);
                buffers.push_back({static_cast<VkBufferImpl*>(e.buffer.get())->buffer, 0, VK_WHOLE_SIZE});
                w.pBufferInfo = &buffers.back();
            } else if (e.view) {
                out->refs.push_back(e.view);
                // The layout named here has to be the one the image is in when the shader runs,
                // which for our own textures is always general.
                images.push_back(
                    {VK_NULL_HANDLE, static_cast<VkViewImpl*>(e.view.get())->view, VK_IMAGE_LAYOUT_GENERAL});
                w.pImageInfo = &images.back();
            } else if (e.sampler) {
                out->refs.push_back(e.sampler);
                images.push_back(
                    {static_cast<VkSamplerImpl*>(e.sampler.get())->sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED});
                w.pImageInfo = &images.back();
            } else {
                continue;
            }
            writes.push_back(w);
        }
        vkUpdateDescriptorSets(core_->device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
        return out;
    }

    std::shared_ptr<ShaderModule> create_shader_module(const std::string& label, std::string source) override {
        return std::make_shared<VkShaderModuleImpl>(label, std::move(source));
    }

    // Turns one entry point of a module into a Vulkan shader module that the caller must destroy.
    // Errors are returned as text rather than sent to the error handler.
    [[nodiscard]] std::expected<VkShaderModule, std::string> compile(const ShaderModule& module,
                                                                     const std::string& entry,
                                                                     shaderc_shader_kind kind) {
        const auto& m = static_cast<const VkShaderModuleImpl&>(module);
        shaderc_compile_options_t options = shaderc_compile_options_initialize();
        // The GLSL entry is always main; the macro tells the source which of its entry points to
        // provide. For an entry named fs_quad, KX_ENTRY_fs_quad is defined as 1.
        const std::string macro = "KX_ENTRY_" + entry;
        shaderc_compile_options_add_macro_definition(options, macro.data(), macro.size(), "1", 1);
        shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_3);
        shaderc_compilation_result_t result = shaderc_compile_into_spv(
            core_->compiler, m.source.data(), m.source.size(), kind, m.label().c_str(), "main", options);
        shaderc_compile_options_release(options);
        if (shaderc_result_get_compilation_status(result) != shaderc_compilation_status_success) {
            // The message is copied into a string before the result is released, because shaderc
            // owns the text it returns.
            std::string message =
                fmt::format("shader \"{}\", entry {}: {}", m.label(), entry, shaderc_result_get_error_message(result));
            shaderc_result_release(result);
            return std::unexpected(std::move(message));
        }
        VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
        info.codeSize = shaderc_result_get_length(result);
        info.pCode = reinterpret_cast<const std::uint32_t*>(shaderc_result_get_bytes(result));
        VkShaderModule out = VK_NULL_HANDLE;
        const VkResult r = vkCreateShaderModule(core_->device, &info, nullptr, &out);
        // The SPIR-V belongs to the result, so it is released only now, after vkCreateShaderModule
        // has taken in the code.
        shaderc_result_release(result);
        if (r != VK_SUCCESS) return std::unexpected(std::string("vkCreateShaderModule: ") + result_name(r));
        return out;
    }

    // Compiles both stages and assembles a pipeline for dynamic rendering with one colour target.
    // Failures come back as text for the caller to show, and the error handler is not involved.
    [[nodiscard]] std::expected<std::shared_ptr<RenderPipeline>, std::string> create_render_pipeline(
        const RenderPipelineDescriptor& desc) override {
        auto vs = compile(*desc.module, desc.vertex_entry, shaderc_vertex_shader);
        if (!vs) return std::unexpected(vs.error());
        auto fs = compile(*desc.module, desc.fragment_entry, shaderc_fragment_shader);
        if (!fs) {
            // The vertex module already exists at this point and nothing else owns it, so this
            // early return has to destroy it.
            vkDestroyShaderModule(core_->device, *vs, nullptr);
            return std::unexpected(fs.error());
        }
        VkPipelineShaderStageCreateInfo stages[2]{};
        stages[0] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
                     nullptr,
                     0,
                     VK_SHADER_STAGE_VERTEX_BIT,
                     *vs,
                     "main",
                     nullptr};
        stages[1] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
                     nullptr,
                     0,
                     VK_SHADER_STAGE_FRAGMENT_BIT,
                     *fs,
                     "main",
                     nullptr};

        // One vertex takes 20 bytes: two floats at offset 0, two floats at 8 and four normalised
        // bytes at 16, so 8 + 8 + 4. The caller's vertex struct and the shader inputs at locations
        // 0 to 2 must match this exactly.
        VkVertexInputBindingDescription binding{0, 20, VK_VERTEX_INPUT_RATE_VERTEX};
        VkVertexInputAttributeDescription attrs[3] = {{0, 0, VK_FORMAT_R32G32_SFLOAT, 0},
                                                      {1, 0, VK_FORMAT_R32G32_SFLOAT, 8},
                                                      {2, 0, VK_FORMAT_R8G8B8A8_UNORM, 16}};
        VkPipelineVertexInputStateCreateInfo vertex{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
        vertex.vertexBindingDescriptionCount = 1;
        vertex.pVertexBindingDescriptions = &binding;
        vertex.vertexAttributeDescriptionCount = 3;
        vertex.pVertexAttributeDescriptions = attrs;
        VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
        assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
        viewport.viewportCount = 1;
        viewport.scissorCount = 1;
        VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
        raster.polygonMode = VK_POLYGON_MODE_FILL;
        // Triangles are drawn whichever way they wind, so frontFace has no effect on what is
        // visible.
        raster.cullMode = VK_CULL_MODE_NONE;
        raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
        raster.lineWidth = 1.0f;
        VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
        multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
        VkPipelineColorBlendAttachmentState blend{};
        blend.blendEnable = desc.straight_alpha_blend ? VK_TRUE : VK_FALSE;
        // Colour is weighted by source alpha, while alpha itself uses a factor of one. A source of
        // 0.8 with alpha 0.5 over an opaque 0.2 gives 0.8 * 0.5 + 0.2 * 0.5 = 0.5, and alpha 0.5 +
        // 1 * 0.5 = 1, so an opaque target stays opaque.
        blend.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
        blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        blend.colorBlendOp = VK_BLEND_OP_ADD;
        blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
        blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        blend.alphaBlendOp = VK_BLEND_OP_ADD;
        blend.colorWriteMask =
            VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
        VkPipelineColorBlendStateCreateInfo color{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
        color.attachmentCount = 1;
        color.pAttachments = &blend;
        // Leaving these out of the pipeline lets it serve targets of any size; begin_render_pass
        // sets both for each pass.
        VkDynamicState dyn[2] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
        VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
        dynamic.dynamicStateCount = 2;
        dynamic.pDynamicStates = dyn;
        // Dynamic rendering has no render pass object to take the format from, so the pipeline
        // names it. It has to equal the format of the view it is used with.
        const VkFormat format = vk_format(desc.target_format);
        VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
        rendering.colorAttachmentCount = 1;
        rendering.pColorAttachmentFormats = &format;

        VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
        info.pNext = &rendering;
        info.stageCount = 2;
        info.pStages = stages;
        info.pVertexInputState = &vertex;
        info.pInputAssemblyState = &assembly;
        info.pViewportState = &viewport;
        info.pRasterizationState = &raster;
        info.pMultisampleState = &multisample;
        info.pColorBlendState = &color;
        info.pDynamicState = &dynamic;
        info.layout = static_cast<VkPipelineLayoutImpl*>(desc.layout.get())->layout;
        VkPipeline pipeline = VK_NULL_HANDLE;
        const VkResult r = vkCreateGraphicsPipelines(core_->device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
        // A pipeline does not need its shader modules once it has been created, so both are
        // destroyed here whether or not creation succeeded.
        vkDestroyShaderModule(core_->device, *vs, nullptr);
        vkDestroyShaderModule(core_->device, *fs, nullptr);
        if (r != VK_SUCCESS)
            return std::unexpected(fmt::format("render pipeline \"{}\": {}", desc.label, result_name(r)));
        return std::make_shared<VkRenderPipelineImpl>(core_, desc.label, desc.layout, pipeline);
    }

    [[nodiscard]] std::expected<std::shared_ptr<ComputePipeline>, std::string> create_compute_pipeline(
        const ComputePipelineDescriptor& desc) override {
        auto cs = compile(*desc.module, desc.entry, shaderc_compute_shader);
        if (!cs) return std::unexpected(cs.error());
        VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
        info.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
                      nullptr,
                      0,
                      VK_SHADER_STAGE_COMPUTE_BIT,
                      *cs,
                      "main",
                      nullptr};
        info.layout = static_cast<VkPipelineLayoutImpl*>(desc.layout.get())->layout;
        VkPipeline pipeline = VK_NULL_HANDLE;
        const VkResult r = vkCreateComputePipelines(core_->device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
        vkDestroyShaderModule(core_->device, *cs, nullptr);
        if (r != VK_SUCCESS)
            return std::unexpected(fmt::format("compute pipeline \"{}\": {}", desc.label, result_name(r)));
        return std::make_shared<VkComputePipelineImpl>(core_, desc.label, desc.layout, pipeline);
    }

    std::unique_ptr<CommandEncoder> create_command_encoder(const std::string&) override {
        return std::make_unique<VkEncoderImpl>(core_);
    }

    // Public because VkSurfaceImpl::configure takes the Core from the device it is given.
    CorePtr core_;
};

// ---------------------------------------------------------------- adapter

class VkAdapterImpl final : public Adapter {
public:
    VkAdapterImpl(std::shared_ptr<InstanceCore> instance, VkPhysicalDevice physical, std::uint32_t family)
        : instance_(std::move(instance)), physical_(physical), family_(family) {
        VkPhysicalDeviceProperties props;
        vkGetPhysicalDeviceProperties(physical_, &props);
        info_.name = props.deviceName;
        info_.software = props.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
        limits_.max_texture_dimension_1d = props.limits.maxImageDimension1D;
        limits_.max_texture_dimension_2d = props.limits.maxImageDimension2D;
        limits_.max_texture_dimension_3d = props.limits.maxImageDimension3D;
    }
    const AdapterInfo& info() const override { return info_; }
    const Limits& limits() const override { return limits_; }
    VkPhysicalDevice physical() const { return physical_; }

    // Fills a Core step by step and wraps it in a device and a queue that share it. On an early
    // return the Core's destructor cleans up whatever exists so far, since each handle starts as
    // null.
    [[nodiscard]] std::expected<DeviceAndQueue, std::string> request_device(const DeviceDescriptor& desc) override {
        auto core = std::make_shared<Core>();
        core->instance = instance_;
        core->physical = physical_;
        core->family = family_;
        core->limits = desc.required_limits;
        vkGetPhysicalDeviceMemoryProperties(physical_, &core->memory);
        const float priority = 1.0f;
        VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
        queue.queueFamilyIndex = family_;
        // A single queue does uploads, drawing, compute and presentation, which is why the
        // adapter's family has to support them all and why no ownership transfers between families
        // are needed.
        queue.queueCount = 1;
        queue.pQueuePriorities = &priority;
        VkPhysicalDeviceVulkan13Features v13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
        // Render passes are recorded with vkCmdBeginRendering, which needs this feature to be
        // enabled explicitly.
        v13.dynamicRendering = VK_TRUE;
        v13.maintenance4 = VK_TRUE;  // required of every 1.3 device; compute shaders use LocalSizeId
        const char* extensions[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
        VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
        info.pNext = &v13;
        info.queueCreateInfoCount = 1;
        info.pQueueCreateInfos = &queue;
        // The swap-chain extension depends on VK_KHR_surface in the instance, so it is requested
        // only when that is on and the device offers it. Otherwise the count is 0, the array is
        // ignored, and the device works off screen only.
        info.enabledExtensionCount = instance_->surfaces && has_swapchain() ? 1 : 0;
        info.ppEnabledExtensionNames = extensions;
        const VkResult r = vkCreateDevice(physical_, &info, nullptr, &core->device);
        if (r != VK_SUCCESS) return std::unexpected(std::string(result_name(r)));
        vkGetDeviceQueue(core->device, family_, 0, &core->queue);
        VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        pool.queueFamilyIndex = family_;
        if (vkCreateCommandPool(core->device, &pool, nullptr, &core->pool) != VK_SUCCESS)
            return std::unexpected(std::string("vkCreateCommandPool failed"));
        core->compiler = shaderc_compiler_initialize();
        if (core->compiler == nullptr) return std::unexpected(std::string("the shader compiler cannot start"));
        return DeviceAndQueue{std::make_shared<VkDeviceImpl>(core), std::make_shared<VkQueueImpl>(core)};
    }

private:
    bool has_swapchain() const {
        std::uint32_t n = 0;
        vkEnumerateDeviceExtensionProperties(physical_, nullptr, &n, nullptr);
        std::vector<VkExtensionProperties> props(n);
        vkEnumerateDeviceExtensionProperties(physical_, nullptr, &n, props.data());
        for (const auto& p : props)
            if (std::strcmp(p.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0) return true;
        return false;
    }
    std::shared_ptr<InstanceCore> instance_;
    VkPhysicalDevice physical_;
    std::uint32_t family_;
    AdapterInfo info_;
    Limits limits_;
};

// ---------------------------------------------------------------- surface

class VkSurfaceImpl final : public Surface {
public:
    VkSurfaceImpl(std::shared_ptr<InstanceCore> instance, VkSurfaceKHR raw)
        : surface(raw), instance_(std::move(instance)) {}
    ~VkSurfaceImpl() override {
        // A swap chain must be destroyed before the surface it was made from, so this reference is
        // dropped first.
        swapchain_.reset();
        if (surface != VK_NULL_HANDLE) vkDestroySurfaceKHR(instance_->instance, surface, nullptr);
    }

    // Lists the formats the adapter can present on this surface, in the driver's order, leaving
    // out those that TextureFormat cannot express.
    [[nodiscard]] std::expected<std::vector<TextureFormat>, std::string> formats(Adapter& adapter) override {
        auto physical = static_cast<VkAdapterImpl&>(adapter).physical();
        std::uint32_t n = 0;
        VkResult r = vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface, &n, nullptr);
        if (r != VK_SUCCESS) return std::unexpected(std::string(result_name(r)));
        std::vector<VkSurfaceFormatKHR> raw(n);
        r = vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface, &n, raw.data());
        // VK_INCOMPLETE means the list grew between the two calls; the formats that did fit are
        // still usable.
        if (r != VK_SUCCESS && r != VK_INCOMPLETE) return std::unexpected(std::string(result_name(r)));
        std::vector<TextureFormat> out;
        for (const auto& f : raw)
            if (f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR)
                if (auto t = from_vk_format(f.format)) out.push_back(*t);
        return out;
    }

    // Creates a new swap chain for the current surface size and replaces the old one. It has to be
    // called before the first acquire, and again when acquire reports Outdated. An error from a
    // Vulkan call here leaves the previous swap chain in place.
    [[nodiscard]] std::expected<void, std::string> configure(Device& device,
                                                             const SurfaceConfiguration& config) override {
        auto core = static_cast<VkDeviceImpl&>(device).core_;
        if (core->lost) return std::unexpected(std::string("the graphics device was lost"));
        VkSurfaceCapabilitiesKHR caps;
        VkResult r = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(core->physical, surface, &caps);
        if (r != VK_SUCCESS) return std::unexpected(std::string(result_name(r)));
        VkExtent2D extent{config.width, config.height};
        // A width of 0xFFFFFFFF means the window system leaves the size to the application, so the
        // configured one is used. With any other value the surface dictates its size, and the
        // configuration gives way.
        if (caps.currentExtent.width != 0xFFFFFFFFu) extent = caps.currentExtent;
        extent.width = std::clamp(extent.width, caps.minImageExtent.width, caps.maxImageExtent.width);
        extent.height = std::clamp(extent.height, caps.minImageExtent.height, caps.maxImageExtent.height);
        if (extent.width == 0 || extent.height == 0) return {};  // minimised: keep the old swap chain
        // One image more than the allowed latency, so that one can be drawn while the others wait.
        // With a minimum of 2 and a latency of 2 this gives max(2, 3) = 3. A maxImageCount of 0
        // means there is no upper limit, hence the test below.
        std::uint32_t count = std::max(caps.minImageCount, config.desired_maximum_frame_latency + 1);
        if (caps.maxImageCount != 0) count = std::min(count, caps.maxImageCount);
        VkCompositeAlphaFlagBitsKHR alpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
        // Opaque is preferred. If the surface lacks it, the first supported mode of the list is
        // taken, because Vulkan accepts only a mode from supportedCompositeAlpha.
        if ((caps.supportedCompositeAlpha & alpha) == 0) {
            for (auto a : {VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR, VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR,
                           VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR})
                if (caps.supportedCompositeAlpha & a) {
                    alpha = a;
                    break;
                }
        }
        VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
        info.surface = surface;
        info.minImageCount = count;
        info.imageFormat = vk_format(config.format);
        info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
        info.imageExtent = extent;
        info.imageArrayLayers = 1;
        info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
        // Transfer into swap-chain images is optional for a surface. The answer is kept for
        // takes_copies, so callers know whether copy_texture may target a surface image.
        takes_copies_ = (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT) != 0;
        if (takes_copies_) info.imageUsage |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
        info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
        info.preTransform = caps.currentTransform;
        info.compositeAlpha = alpha;
        // Vulkan guarantees FIFO on every surface, so no other mode has to be looked up;
        // presentation follows the display's refresh.
        info.presentMode = VK_PRESENT_MODE_FIFO_KHR;
        info.clipped = VK_TRUE;
        // Work on the old images must be finished before their swap chain is retired and
        // destroyed.
        core->wait_idle();
        // Passing the old swap chain lets the driver reuse its resources and hand the surface
        // over. Vulkan retires it by this call, but it still has to be destroyed separately.
        info.oldSwapchain = swapchain_ ? swapchain_->swapchain : VK_NULL_HANDLE;
        auto state = std::make_shared<SwapchainState>();
        state->core = core;
        r = vkCreateSwapchainKHR(core->device, &info, nullptr, &state->swapchain);
        if (r != VK_SUCCESS) {
            state->core = nullptr;
            return std::unexpected(std::string(result_name(r)));
        }
        swapchain_.reset();  // the old swap chain is retired once the new one exists
        std::uint32_t n = 0;
        vkGetSwapchainImagesKHR(core->device, state->swapchain, &n, nullptr);
        std::vector<VkImage> images(n);
        vkGetSwapchainImagesKHR(core->device, state->swapchain, &n, images.data());
        for (std::uint32_t i = 0; i < n; ++i) {
            // Sized with the clamped extent, which can differ from config, so callers should take
            // the size from the texture.
            auto tex =
                std::make_shared<VkTextureImpl>(core, "surface texture", extent.width, extent.height, config.format);
            tex->image = images[i];
            tex->owned = false;
            tex->is_surface_image = true;
            tex->image_index = i;
            state->images.push_back(tex);
            state->render_done.push_back(core->take_semaphore());
        }
        state->pending_acquire.assign(n, VK_NULL_HANDLE);
        state->rendered.assign(n, false);
        // Stored as a weak_ptr. Passes use it to record their swap-chain use, and present compares
        // it to recognise textures from an earlier configuration.
        for (auto& tex : state->images) tex->swapchain = state;
        swapchain_ = state;
        core_ = core;
        return {};
    }

    // Gets the next image to draw to, or says why there is none. Every outcome other than Acquired
    // and Suboptimal carries an empty texture. Without a successful configure it reports Outdated,
    // which asks the caller to configure.
    AcquireResult acquire() override {
        if (!swapchain_ || !core_) return {AcquireOutcome::Outdated, {}};
        if (core_->lost) return {AcquireOutcome::DeviceLost, {}};
        // Keep at most two presented frames queued.
        while (std::count_if(core_->in_flight.begin(), core_->in_flight.end(),
                             [](const InFlight& f) { return f.presents; }) >= 2) {
            // Waits for the oldest submission, which need not be a presenting one, so the count is
            // taken again after each round.
            core_->poll(true);
            if (core_->lost) return {AcquireOutcome::DeviceLost, {}};
        }
        // The semaphore is needed before the index is known, because Vulkan picks the image. It is
        // therefore stored under that index only afterwards, and goes back to the free list if no
        // image came.
        VkSemaphore sem = core_->take_semaphore();
        std::uint32_t index = 0;
        const VkResult r =
            vkAcquireNextImageKHR(core_->device, swapchain_->swapchain, 1'000'000'000ull, sem, VK_NULL_HANDLE, &index);
        switch (r) {
            case VK_SUCCESS:
            // A suboptimal image is still a real acquisition with a semaphore that will signal, so
            // it must be drawn and presented like any other.
            case VK_SUBOPTIMAL_KHR: {
                if (swapchain_->pending_acquire[index] != VK_NULL_HANDLE)
                    core_->free_semaphores.push_back(swapchain_->pending_acquire[index]);
                swapchain_->pending_acquire[index] = sem;
                swapchain_->rendered[index] = false;
                return {r == VK_SUCCESS ? AcquireOutcome::Acquired : AcquireOutcome::Suboptimal,
                        {swapchain_->images[index], index}};
            }
            case VK_TIMEOUT:
            case VK_NOT_READY: return recycle(sem, AcquireOutcome::Timeout);
            case VK_ERROR_OUT_OF_DATE_KHR: return recycle(sem, AcquireOutcome::Outdated);
            case VK_ERROR_SURFACE_LOST_KHR: return recycle(sem, AcquireOutcome::Lost);
            case VK_ERROR_DEVICE_LOST:
                // The result was not passed through check, so the loss is recorded here; this also
                // runs the lost callback.
                core_->mark_lost("acquire", result_name(r));
                return recycle(sem, AcquireOutcome::DeviceLost);
            default: return recycle(sem, AcquireOutcome::Validation);
        }
    }

    // Queues an acquired image for display once its render_done semaphore signals. Call it after
    // submitting the commands that draw the image, since presentation waits for a signal that the
    // submission has to provide.
    void present(const SurfaceTexture& st) override {
        if (!swapchain_ || !core_ || core_->lost) return;
        auto* tex = static_cast<VkTextureImpl*>(st.texture.get());
        if (tex->swapchain.lock() != swapchain_) return;  // from a retired swap chain
        const std::uint32_t i = st.image_index;
        if (!swapchain_->rendered[i]) {
            // Nothing drew this image: move it to the present layout so it can go.
            VkQueueImpl queue(core_);
            VkCommandBuffer cb = core_->new_command_buffer();
            VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
            barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
            barrier.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
            barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            barrier.image = tex->image;
            barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
            vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                 VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0, nullptr, 0, nullptr, 1, &barrier);
            vkEndCommandBuffer(cb);
            InFlight flight;
            flight.presents = true;
            // The transition signals the same semaphore a drawing submission would, so the
            // presentation below waits in the same way on both paths.
            std::vector<VkSemaphore> waits, signals{swapchain_->render_done[i]};
            std::vector<VkPipelineStageFlags> stages;
            if (swapchain_->pending_acquire[i] != VK_NULL_HANDLE) {
                waits.push_back(swapchain_->pending_acquire[i]);
                stages.push_back(VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
                flight.semaphores.push_back(swapchain_->pending_acquire[i]);
                swapchain_->pending_acquire[i] = VK_NULL_HANDLE;
            }
            queue.submit_raw(std::move(flight), {cb}, waits, stages, signals);
        }
        swapchain_->rendered[i] = false;
        VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
        info.waitSemaphoreCount = 1;
        info.pWaitSemaphores = &swapchain_->render_done[i];
        info.swapchainCount = 1;
        info.pSwapchains = &swapchain_->swapchain;
        info.pImageIndices = &i;
        const VkResult r = vkQueuePresentKHR(core_->queue, &info);
        // Only a loss is acted on. Other results, such as an out-of-date swap chain, are passed
        // over here, and acquire reports such a state by its own outcome.
        if (r == VK_ERROR_DEVICE_LOST) core_->check(r, "present");
    }

    bool takes_copies() const override { return takes_copies_; }

    VkSurfaceKHR surface;

private:
    bool takes_copies_ = false;
    // Puts back a semaphore whose acquisition failed. A failed acquire leaves it unsignalled, so
    // it can be used again at once.
    AcquireResult recycle(VkSemaphore sem, AcquireOutcome outcome) {
        core_->free_semaphores.push_back(sem);
        return {outcome, {}};
    }
    std::shared_ptr<InstanceCore> instance_;
    std::shared_ptr<SwapchainState> swapchain_;
    CorePtr core_;
};

// ---------------------------------------------------------------- instance

class VkInstanceImpl final : public Instance {
public:
    explicit VkInstanceImpl(std::shared_ptr<InstanceCore> core) : core_(std::move(core)) {}

    [[nodiscard]] std::expected<std::shared_ptr<Surface>, std::string> create_surface(
        const SurfaceFactory& factory) override {
        auto raw = factory(core_->instance);
        // The factory's error text goes to the caller unchanged.
        if (!raw) return std::unexpected(raw.error());
        // The factory returns the surface as an integer handle, which keeps Vulkan types out of
        // the interface. From here on the surface object owns it and will destroy it.
        return std::make_shared<VkSurfaceImpl>(core_, reinterpret_cast<VkSurfaceKHR>(*raw));
    }

    // Picks the best physical device together with a queue family. Devices below Vulkan 1.3 are
    // skipped, and so are families that cannot present to the given surface. Without a compatible
    // surface no presentation test is made.
    [[nodiscard]] std::expected<std::shared_ptr<Adapter>, std::string> request_adapter(
        const AdapterOptions& options) override {
        std::uint32_t n = 0;
        vkEnumeratePhysicalDevices(core_->instance, &n, nullptr);
        std::vector<VkPhysicalDevice> devices(n);
        vkEnumeratePhysicalDevices(core_->instance, &n, devices.data());
        VkSurfaceKHR surface = VK_NULL_HANDLE;
        if (options.compatible_surface != nullptr)
            surface = static_cast<VkSurfaceImpl*>(options.compatible_surface)->surface;

        // Low power prefers integrated over discrete hardware; the software
        // rasteriser is considered only when the fallback is forced.
        const auto rank = [&](VkPhysicalDeviceType t) -> int {
            switch (t) {
                case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return options.power == PowerPreference::LowPower ? 0 : 1;
                case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return options.power == PowerPreference::LowPower ? 1 : 0;
                case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
                default: return 3;
            }
        };
        std::optional<std::pair<int, std::pair<VkPhysicalDevice, std::uint32_t>>> best;
        for (auto d : devices) {
            VkPhysicalDeviceProperties props;
            vkGetPhysicalDeviceProperties(d, &props);
            if (props.apiVersion < VK_API_VERSION_1_3) continue;
            const bool cpu = props.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
            // Works in both directions: with the fallback forced only CPU devices remain, and
            // without it they are all excluded.
            if (cpu != options.force_fallback) continue;
            std::uint32_t qn = 0;
            vkGetPhysicalDeviceQueueFamilyProperties(d, &qn, nullptr);
            std::vector<VkQueueFamilyProperties> families(qn);
            vkGetPhysicalDeviceQueueFamilyProperties(d, &qn, families.data());
            for (std::uint32_t i = 0; i < qn; ++i) {
                const auto need = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
                // Both capabilities must be in one family, because the device is created with a
                // single queue.
                if ((families[i].queueFlags & need) != need) continue;
                if (surface != VK_NULL_HANDLE) {
                    VkBool32 ok = VK_FALSE;
                    vkGetPhysicalDeviceSurfaceSupportKHR(d, i, surface, &ok);
                    if (!ok) continue;
                }
                const int r = rank(props.deviceType);
                // The strict comparison keeps the earlier device on a tie, so two GPUs of the same
                // type are decided by the order in which the driver lists them.
                if (!best || r < best->first) best = {r, {d, i}};
                // The first suitable family of a device is enough, as its rank depends on the
                // device type alone.
                break;
            }
        }
        if (!best) {
            return std::unexpected(std::string(options.force_fallback ? "no software Vulkan 1.3 adapter was found"
                                                                      : "no hardware Vulkan 1.3 adapter was found"));
        }
        return std::make_shared<VkAdapterImpl>(core_, best->second.first, best->second.second);
    }

private:
    std::shared_ptr<InstanceCore> core_;
};

}  // namespace

namespace {

// The software rasteriser starts one drawing thread per processor of the
// machine, whichever processors this process may run on; for the small
// damaged areas a frame of ours redraws, more threads cost more in waking and
// waiting than they draw. It reads LP_NUM_THREADS when it creates its device,
// which happens under the instance made next, and no other driver reads it:
// unless the user set it, it becomes the number of processors this process
// may use, at most a few.
void limit_software_raster_threads() {
    constexpr int kMostThreads = 2;
    if (std::getenv("LP_NUM_THREADS") != nullptr) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the affinity cannot be read, the variable stays unset and the rasteriser uses its own
    // default.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return;
    // A process allowed on 8 processors gets 2 threads, and one pinned to a single processor gets
    // 1. The lower bound of 1 keeps the value from ever being zero.
    const int threads = std::clamp(CPU_COUNT(&set), 1, kMostThreads);
    ::setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

}  // namespace

// Entry point of the back end: creates the Vulkan instance, with validation if wanted, and wraps
// it for the caller. The InstanceCore is made first because the debug callback needs its address.
[[nodiscard]] std::expected<std::shared_ptr<Instance>, std::string> create_vulkan_instance(
    const VulkanInstanceOptions& options) {
    // Must come before any Vulkan call here, so that the variable is in place by the time a driver
    // is loaded and reads it. It changes the environment of the whole process.
    limit_software_raster_threads();
    auto core = std::make_shared<InstanceCore>();
    core->on_message = options.on_validation_message;
    const char* env = std::getenv("KX_VULKAN_VALIDATION");
    // Validation can be switched on by the caller or by setting the variable to exactly 1. The
    // variable cannot switch off what the options ask for.
    const bool validation = options.validation || (env != nullptr && std::string_view(env) == "1");

    std::vector<const char*> extensions;
    for (const auto& e : options.extensions) {
        extensions.push_back(e.c_str());
        // Remembered for request_device, which enables the swap-chain extension only if the
        // instance supports surfaces.
        if (e == VK_KHR_SURFACE_EXTENSION_NAME) core->surfaces = true;
    }
    std::vector<const char*> layers;
    if (validation) {
        layers.push_back("VK_LAYER_KHRONOS_validation");
        extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    }
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = options.application_name.c_str();
    app.apiVersion = VK_API_VERSION_1_3;
    VkDebugUtilsMessengerCreateInfoEXT debug{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    debug.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    // Performance hints are left out: keeping our images in the general
    // layout is a choice, not a fault.
    debug.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    debug.pfnUserCallback = &debug_callback;
    // A raw pointer that stays valid when the shared_ptr is moved below, since the object itself
    // does not move. The messenger is destroyed by that same object, so no callback can arrive
    // after it has gone.
    debug.pUserData = core.get();
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    // Chaining the structure here lets the callback also receive messages from vkCreateInstance
    // and vkDestroyInstance, which the messenger created further down cannot cover.
    if (validation) info.pNext = &debug;
    info.pApplicationInfo = &app;
    info.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
    info.ppEnabledLayerNames = layers.data();
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    const VkResult r = vkCreateInstance(&info, nullptr, &core->instance);
    if (r != VK_SUCCESS) return std::unexpected(fmt::format("Vulkan instance: {}", result_name(r)));
    if (validation) {
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(core->instance, "vkCreateDebugUtilsMessengerEXT"));
        // A missing function or a failed call is not treated as an error: the instance still
        // works, without the messenger.
        if (create != nullptr) create(core->instance, &debug, nullptr, &core->messenger);
    }
    return std::make_shared<VkInstanceImpl>(std::move(core));
}

// True only for the two 8-bit formats that the hardware encodes to sRGB on writing. Rgba16Float
// and Rgb10a2Unorm give false.
bool is_srgb(TextureFormat format) {
    return format == TextureFormat::Rgba8UnormSrgb || format == TextureFormat::Bgra8UnormSrgb;
}

// Returns static text spelled like the enumerator, meant for messages; the pointer needs no
// freeing.
const char* format_name(TextureFormat format) {
    switch (format) {
        case TextureFormat::Rgba8Unorm: return "Rgba8Unorm";
        case TextureFormat::Rgba8UnormSrgb: return "Rgba8UnormSrgb";
        case TextureFormat::Bgra8Unorm: return "Bgra8Unorm";
        case TextureFormat::Bgra8UnormSrgb: return "Bgra8UnormSrgb";
        case TextureFormat::Rgb10a2Unorm: return "Rgb10a2Unorm";
        case TextureFormat::Rgba16Float: return "Rgba16Float";
    }
    return "unknown";
}

}  // namespace kx::ui::gpu
