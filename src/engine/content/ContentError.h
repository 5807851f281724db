// ContentError: what goes wrong when reading a content file (scene, template, audio clip), named
// by file and by the JSON path of the offending value ("/objects/0/components/1/fields/color"),
// so an author can find it without a debugger. Thrown by the readers below; the Try* entry points
// turn it into a value for callers that must not unwind (the player's first-scene load).
#pragma once

#include <stdexcept>
#include <string>

namespace engine::content {

class ContentError : public std::runtime_error {
public:
    ContentError(std::string file, std::string jsonPath, std::string problem)
        : std::runtime_error(Format(file, jsonPath, problem)),
          file_(std::move(file)), path_(std::move(jsonPath)), problem_(std::move(problem)) {}

    const std::string& File() const { return file_; }
    // JSON pointer of the value at fault; empty when the problem concerns the whole file.
    const std::string& JsonPath() const { return path_; }
    const std::string& Problem() const { return problem_; }

    static std::string Format(const std::string& file, const std::string& path,
                              const std::string& problem) {
        std::string s = file.empty() ? std::string("<memory>") : file;
        if (!path.empty()) s += ": at " + path;
        s += ": " + problem;
        return s;
    }

private:
    std::string file_;
    std::string path_;
    std::string problem_;
};

}  // namespace engine::content
