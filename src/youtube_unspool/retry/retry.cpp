/*
 * Decides after each failed attempt whether retry() may go on: chargeFailure() returns to allow
 * another attempt and throws to end the loop.
 */
#include "youtube_unspool/retry/retry.h"

#include "platform/core/log.h"
#include "youtube_unspool/exceptions/youtube_unspool_exception.h"
#include "youtube_unspool/extensions/log_text.h"

namespace tunora::unspool {

int retryCost(std::exception_ptr failure) {
    // Handlers are tried in order, so the specific classes must stand before Error, which would
    // charge them 1.
    try {
        std::rethrow_exception(failure);
    } catch (const ProgramError&) {
        return 0;
    } catch (const RequestLimitExceededException&) {
        return 2;
    } catch (const FatalFailureException&) {
        return 3;
    } catch (const VideoUnplayableException&) {
        return 5;
    } catch (const Error&) {
        return 1;
    } catch (...) {
        return 0;
    }
}

namespace detail {

void chargeFailure(const YoutubeHttpClient& client, std::exception_ptr failure, int& budget,
                   const Deadline& deadline) {
    const int cost = retryCost(failure);
    if (cost == 0) {
        std::rethrow_exception(failure);
    }
    if (client.closed()) {
        throw HttpClientClosedException();
    }
    // A timeout would cost 1 like other transient failures, so it is picked out before the budget
    // is charged.
    try {
        std::rethrow_exception(failure);
    } catch (const ResolutionTimedOutException&) {
        throw;
    } catch (...) {
    }
    static const Logger log("YoutubeUnspool.Retry");
    log.warning(
        withoutQueries(QStringLiteral("Retrying after exception: ") + describeException(failure)));
    // Two fatal failures take the budget from 5 to 2 to -1, so the second is rethrown.
    budget -= cost;
    if (budget <= 0) {
        std::rethrow_exception(failure);
    }
    deadline.check();
}

}  // namespace detail

}  // namespace tunora::unspool
