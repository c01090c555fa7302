#include "io/GuiThreadJob.h"

#include "io/ThreadEdge.h"

#include <QCoreApplication>

namespace
{
// Qt's event queue orders the post before the run. The edge is stated at the job's
// final place: declared last in what Qt stores, its move there is the poster's last
// write to it, and the GUI thread acquires there before it touches the job (or frees
// it unrun, when the application goes first).
class PostedEdge
{
public:
    PostedEdge() { ThreadEdge::release(this); }
    PostedEdge(const PostedEdge &) { ThreadEdge::release(this); }
    PostedEdge(PostedEdge &&) noexcept { ThreadEdge::release(this); }
    PostedEdge &operator=(const PostedEdge &) = delete;
    ~PostedEdge() { acquire(); }

    void acquire() { ThreadEdge::acquire(this); }
};

struct PostedJob {
    std::function<void()> job;
    PostedEdge edge; // last: see PostedEdge

    void operator()()
    {
        edge.acquire();
        job();
    }
};
} // namespace

void GuiThreadJob::post(std::function<void()> job)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !job)
        return;
    QMetaObject::invokeMethod(app, PostedJob { std::move(job), {} }, Qt::QueuedConnection);
}
